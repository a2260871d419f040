#pragma once

// Page "开始": the about text, the news page and the button that opens the instructions.

#include <QWidget>

class QFrame;
class QPlainTextEdit;
class QWebEngineView;

namespace picmove::ui {

class StartPage final : public QWidget {
    Q_OBJECT

  public:
    explicit StartPage(QWidget* parent = nullptr);

    QWebEngineView* news_view() const { return news_; }

  signals:
    void instructionsRequested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Under a taller font the about text takes more lines than its box was drawn for: the box,
    // and the news beside it, grow line by line until the text needs no scrolling, into the free
    // band above the line under them.
    void show_about_text_whole();

    QPlainTextEdit* about_;
    QWebEngineView* news_;
    QFrame* line_;
};

}  // namespace picmove::ui
