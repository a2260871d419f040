/*
 * Builds the start page at fixed coordinates and, whenever it is shown, stretches the about box
 * and the news view beside it into the free band above the line. The constructor creates all three
 * widgets before any show event, which reads the line's position and the box's font and scroll
 * range. A click on the button leaves as the page's own signal, so whoever connects to it decides
 * what opens.
 */
#include "ui/windows/start_page.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWebEngineView>

#include "ui/widgets/controls.h"

namespace picmove::ui {
namespace {

constexpr const char* kAboutText =
    "栖木坊淘宝图片搬家工具 V" PICMOVE_VERSION
    "\n"
    "\n"
    "把淘宝助理数据包里宝贝描述引用的图片搬到自己手里：\n"
    "\n"
    "1、选择淘宝助理导出的数据包CSV文件，点“添加到列表”，列出描述中引用的全部图片地址。\n"
    "2、点“开始处理”，工具下载每一张图片，保存到数据包旁边的图片文件夹，"
    "或者上传到您自己的淘宝图片空间，并替换数据包里的图片地址。\n"
    "3、处理完成后，用淘宝助理重新导入数据包即可。\n"
    "\n"
    "处理前请备份数据包，或在“搬家配置”里设置自动备份。\n"
    "中途停止时可以保存已完成的工作，再次添加到列表只会列出还没有处理的图片。";

// The about box grows no closer to the line under it than this, nor by more lines.
constexpr int kRoomAboveLine = 12;
constexpr int kMostLinesMore = 20;

}  // namespace

StartPage::StartPage(QWidget* parent) : QWidget(parent) {
    about_ = placed(new QPlainTextEdit(QString::fromUtf8(kAboutText), this), "编辑框7",
                    {18, 21, 288, 280});
    about_->setReadOnly(true);
    about_->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the text width the same while the box grows, so lines do
    // not wrap anew halfway through the fitting.
    about_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    about_->setFont(simsun(12));
    news_ = placed(new QWebEngineView(this), "超文本浏览框1", {312, 21, 374, 280});
    line_ = placed(new QFrame(this), "外形框1", {15, 384, 672, 2});
    line_->setFrameShape(QFrame::HLine);
    line_->setFrameShadow(QFrame::Plain);
    line_->setLineWidth(2);
    set_text_colour(line_, colorref(0x808080));
    auto* instructions = button(this, "按钮2", "使用说明", {524, 406, 96, 32});
    instructions->setFont(simsun(12));
    connect(instructions, &QPushButton::clicked, this, &StartPage::instructionsRequested);
}

void StartPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The box knows how many lines its text takes only once it has its width and style.
    show_about_text_whole();
}

void StartPage::show_about_text_whole() {
    const int lowest = line_->y() - kRoomAboveLine;
    const int step = about_->fontMetrics().lineSpacing();
    // With the constructor's coordinates the box ends at 301 and may reach 372: at a line spacing
    // of 16 it takes four steps, to 365, since a fifth would end at 381. Growth starts from the
    // height already reached, and nothing here shrinks the box again.
    for (int line = 0; line < kMostLinesMore && about_->verticalScrollBar()->maximum() > 0 &&
                       about_->y() + about_->height() + step <= lowest;
         ++line) {
        about_->resize(about_->width(), about_->height() + step);
    }
    news_->resize(news_->width(), about_->height());
}

}  // namespace picmove::ui
