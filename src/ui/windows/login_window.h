#pragma once

// "登陆淘宝图片空间": the seller logs into the image space in the embedded browser and picks the
// folder for the uploads. Modal; neither the close box, Alt+F4 nor Esc closes it: only its
// buttons do, through finish().

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWebEngineView;

namespace picmove::ui {

class LoginWindow final : public QDialog {
    Q_OBJECT

  public:
    explicit LoginWindow(QWidget* parent = nullptr);

    QWebEngineView* browser() const { return browser_; }
    QPushButton* refresh_button() const { return refresh_; }
    // Pick-only: each entry keeps its folder's id as item data.
    QComboBox* folder_box() const { return folders_; }
    QCheckBox* public_box() const { return public_; }
    QCheckBox* watermark_box() const { return watermark_; }
    QPushButton* confirm_button() const { return confirm_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLabel* refresh_problem_label() const { return problem_; }

    // Says under the buttons why "刷新" listed no folders; an empty reason takes the saying away.
    void show_refresh_problem(const QString& reason);

    // Closes the window from code, with the seller's answer.
    void finish(bool confirmed);

    void reject() override;

  signals:
    void refreshClicked();
    void confirmClicked();
    void cancelClicked();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The window's defined size, taller by what its rows grew under the font.
    QSize laid_out_size() const;

    QWebEngineView* browser_;
    QPushButton* refresh_;
    QComboBox* folders_;
    QCheckBox* public_;
    QCheckBox* watermark_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    QLabel* problem_;
    int growth_ = 0;
    bool finishing_ = false;
};

}  // namespace picmove::ui
