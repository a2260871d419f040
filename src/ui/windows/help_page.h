#pragma once

// Page "帮助": a toolbar over the help page.

#include <QWidget>

class QWebEngineView;

namespace picmove::ui {

class HelpPage final : public QWidget {
    Q_OBJECT

  public:
    explicit HelpPage(QWidget* parent = nullptr);

    QWebEngineView* help_view() const { return help_; }

  private:
    QWebEngineView* help_;
};

}  // namespace picmove::ui
