#include "ui/windows/help_page.h"

#include <QStyle>
#include <QToolBar>
#include <QWebEngineView>

#include "ui/widgets/controls.h"

namespace picmove::ui {

HelpPage::HelpPage(QWidget* parent) : QWidget(parent) {
    auto* tools = placed(new QToolBar(this), "工具条3", {3, 1, 703, 28});
    tools->setIconSize({16, 16});
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const std::pair<QStyle::StandardPixmap, const char*> buttons[] = {
        {QStyle::SP_DirHomeIcon, "主页"},
        {QStyle::SP_ArrowBack, "后退"},
        {QStyle::SP_ArrowForward, "前进"},
        {QStyle::SP_BrowserReload, "刷新"},
    };
    for (const auto& [picture, text] : buttons) {
        QAction* action = tools->addAction(style()->standardIcon(picture), QString::fromUtf8(text));
        action->setToolTip(QString::fromUtf8(text));
    }
    help_ = placed(new QWebEngineView(this), "超文本浏览框2", {1, 28, 700, 361});
}

}  // namespace picmove::ui
