#pragma once

// Page "开始": the about text, the news page and the button that opens the instructions.

#include <QWidget>

class QWebEngineView;

namespace picmove::ui {

class StartPage final : public QWidget {
    Q_OBJECT

  public:
    explicit StartPage(QWidget* parent = nullptr);

    QWebEngineView* news_view() const { return news_; }

  signals:
    void instructionsRequested();

  private:
    QWebEngineView* news_;
};

}  // namespace picmove::ui
