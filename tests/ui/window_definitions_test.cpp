// Every window carries every control of its definition: kind, name, caption, place and first
// state; and the menus hold their items in order.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QWebEngineView>
#include <QtTest/QTest>

#include "config/moving_options.h"
#include "net/network.h"
#include "tests/ui/main_window_test_base.h"
#include "tests/ui/ui_test_support.h"
#include "ui/skin/skin.h"
#include "ui/widgets/controls.h"
#include "ui/windows/completion_window.h"
#include "ui/windows/exit_window.h"
#include "ui/windows/loading_window.h"
#include "ui/windows/login_window.h"
#include "ui/windows/main_window.h"

namespace picmove::ui {
namespace {

using testing::control;

// One expected control. The rectangle is what geometry() returns, so it is relative to the parent
// widget and not to the window: controls on different pages may have overlapping places, and a
// start such as -1 is possible.
struct ControlCase {
    const char* name;
    const char* kind;  // Qt class the control is (or inherits)
    const char* caption;
    QRect rect;
};

// Labels and buttons are the kinds whose text counts as a caption; QAbstractButton covers push
// buttons, tool buttons, check boxes and radio buttons. Anything else gives an empty string, so a
// line edit or a slider is listed with "" whatever it contains.
QString caption_of(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    return {};
}

// Looks each control up by object name at any depth below the window, so the cases need not say
// which page or frame holds it. It uses non-fatal checks throughout, and one run reports every
// control that differs.
void expect_controls(const QWidget* window, const std::vector<ControlCase>& cases) {
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* widget = control<QWidget>(window, c.name);
        if (widget == nullptr) {
            // control() has already recorded the failure; skipping the rest avoids using the null
            // pointer and lets the remaining cases run.
            continue;
        }
        // A class derived from the listed kind passes as well. On failure the message names the
        // actual class.
        EXPECT_TRUE(widget->inherits(c.kind)) << widget->metaObject()->className();
        EXPECT_EQ(caption_of(widget).toStdString(), c.caption);
        EXPECT_EQ(widget->geometry(), c.rect);
    }
}

// Lists a menu's entries from top to bottom with "-" for each separator, so a single comparison
// covers texts, order and grouping.
std::vector<std::string> item_texts(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions()) {
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return texts;
}

class MainWindowDefinition : public testing::MainWindowTest {};

TEST_F(MainWindowDefinition, HasEveryControlWithCaptionAndPlace) {
    EXPECT_EQ(window.windowTitle().toStdString(), kWindowTitle);
    expect_controls(
        &window,
        {
            {"透明标签3", "QLabel", "", {0, 0, 736, 64}},
            {"画板3", "QFrame", "", {0, 64, 755, 2}},
            {"透明标签1", "QLabel", "", {16, 80, 552, 24}},
            {"高级选择夹1", "QTabWidget", "", {-3, 107, 702, 469}},
            {"滑块条1", "QSlider", "", {760, 88, 125, 20}},
            {"滑块条2", "QSlider", "", {760, 113, 125, 20}},
            {"滑块条3", "QSlider", "", {760, 137, 125, 20}},
            // Page "开始".
            {"编辑框7", "QPlainTextEdit", "", {18, 21, 288, 280}},
            {"超文本浏览框1", "QWebEngineView", "", {312, 21, 374, 280}},
            {"外形框1", "QFrame", "", {15, 384, 672, 2}},
            {"按钮2", "QPushButton", "使用说明", {524, 406, 96, 32}},
            // Page "采集"; the two step texts are a little larger than drawn so that they fit.
            {"画板1", "QFrame", "", {7, 0, 116, 30}},
            {"透明标签5", "QLabel", "待处理数据包：", {14, 2, 85, 24}},
            {"编辑框3", "QLineEdit", "", {122, 0, 449, 30}},
            {"添加到列表2", "QPushButton", "选择", {578, 0, 76, 30}},
            {"添加到列表", "QPushButton", "添加到列表", {577, 35, 76, 30}},
            {"标签2",
             "QLabel",
             "第二步：点“添加到列表”。列出数据包里引用的描述图片地址。如有图片地址不需要处理的，可"
             "以按住"
             "Ctrl单选或多选，然后点“排除选中地址”，排除的图片地址将不纳入搬家处理。",
             {16, 42, 555, 30}},
            {"图片框1", "QFrame", "", {7, 73, 687, 248}},
            // The list fills the splitter it shares with the preview while no preview shows.
            {"previewSplitter", "QSplitter", "", {-1, -1, 564, 248}},
            {"超级列表框1", "QTreeView", "", {0, 0, 564, 248}},
            {"透明标签2", "QLabel", "图片数：", {580, -2, 44, 24}},
            {"透明标签4", "QLabel", "", {633, -2, 44, 24}},
            {"按钮6", "QPushButton", "排除选中地址", {579, 20, 91, 24}},
            {"画板4", "QFrame", "", {562, 57, 128, 2}},
            {"标签1",
             "QLabel",
             "第三步：点“开始处理”，等待工具下载图片，替换地址，完成后会弹出处理完毕的窗口。",
             {571, 60, 112, 78}},
            {"开始", "QPushButton", "开始处理", {579, 139, 91, 30}},
            {"暂停按钮", "QPushButton", "暂停", {579, 175, 91, 30}},
            {"停止按钮", "QPushButton", "停止", {579, 211, 91, 30}},
            {"pms", "QPushButton", "", {571, 39, 16, 48}},
            {"选择夹1", "QTabWidget", "", {7, 326, 688, 136}},
            {"编辑框2", "QPlainTextEdit", "", {1, 23, 686, 111}},
            // Page "配置"; the two long check boxes are wider so that their captions show whole.
            {"选择夹2", "QTabWidget", "", {7, 5, 687, 457}},
            {"透明标签8", "QLabel", "基本选项", {35, 27, 88, 24}},
            {"画板5", "QFrame", "", {133, 38, 500, 2}},
            {"透明标签16", "QLabel", "图片下载失败处理方式：", {136, 59, 156, 24}},
            {"组合框1", "QComboBox", "", {292, 60, 184, 20}},
            {"标签6", "QLabel", "（建议选择带删除的选项）", {480, 58, 172, 24}},
            {"透明标签6", "QLabel", "保存文件前是否自动备份：", {136, 96, 156, 24}},
            {"选择框1", "QCheckBox", "自动备份", {291, 96, 184, 24}},
            {"透明标签7", "QLabel", "特殊选项", {35, 122, 88, 24}},
            {"画板2", "QFrame", "", {133, 133, 500, 2}},
            {"标签3",
             "QLabel",
             "（不清楚该选项的作用时，请保持默认选择，关于该选项的作用，请查看帮助）",
             {126, 144, 424, 24}},
            {"单选框1", "QRadioButton", "不处理描述中的超链接（默认）", {136, 172, 204, 24}},
            {"单选框2", "QRadioButton", "自动去除描述中超链接", {352, 172, 248, 24}},
            {"单选框3", "QRadioButton", "将描述中超链接替换为：", {136, 202, 156, 24}},
            {"编辑框1", "QLineEdit", "", {292, 202, 336, 24}},
            {"选择框4",
             "QCheckBox",
             "自动清除主图链接（适用于做宝贝关联时出现不能使用他人图片空间中的图片的情况）",
             {136, 232, 545, 24}},
            {"选择框5",
             "QCheckBox",
             "自动清除图片ALT（适用于从1688传淘宝，在淘宝上架时出现您只能使用淘宝图片空间图片的情况"
             "）",
             {136, 262, 536, 24}},
            {"画板6", "QFrame", "", {133, 296, 500, 2}},
            {"选择框2", "QCheckBox", "自动将图片上传到淘宝图片空间", {136, 317, 468, 24}},
            {"选择框6", "QCheckBox", "删除参加“图片护盾”或“实拍保护”图片", {136, 347, 468, 24}},
            {"选择框3",
             "QCheckBox",
             "天猫店淘宝助理5.36导出数据包处理后导入淘宝助理5.36",
             {136, 377, 468, 24}},
            {"按钮4", "QPushButton", "保存配置", {550, 408, 80, 32}},
            // Page "帮助".
            {"工具条3", "QToolBar", "", {3, 1, 703, 28}},
            {"超文本浏览框2", "QWebEngineView", "", {1, 28, 700, 361}},
        });
}

TEST_F(MainWindowDefinition, StartsWithTheDefinedStates) {
    auto* pages = control<QTabWidget>(&window, "高级选择夹1");
    ASSERT_EQ(pages->count(), 4);
    const char* page_names[] = {"开始", "采集", "配置", "帮助"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages->tabText(i).toStdString(), page_names[i]);
    }
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(control<QTabWidget>(&window, "选择夹1")->tabText(0).toStdString(), "操作记录");
    EXPECT_EQ(control<QTabWidget>(&window, "选择夹2")->tabText(0).toStdString(), "设置");

    for (const char* name : {"开始", "暂停按钮", "停止按钮"}) {
        EXPECT_FALSE(control<QWidget>(&window, name)->isEnabled()) << name;
    }
    EXPECT_TRUE(control<QWidget>(&window, "按钮6")->isEnabled());
    EXPECT_TRUE(control<QWidget>(&window, "pms")->isHidden());
    EXPECT_TRUE(control<QLineEdit>(&window, "编辑框3")->isReadOnly());
    EXPECT_TRUE(control<QPlainTextEdit>(&window, "编辑框2")->isReadOnly());

    auto* list = control<QTreeView>(&window, "超级列表框1");
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
              "待处理图片地址");
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "失败原因");
    EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString().toStdString(), "下截后地址");
    EXPECT_EQ(list->columnWidth(0), 560);
    EXPECT_EQ(list->columnWidth(2), 500);

    auto* policy = control<QComboBox>(&window, "组合框1");
    ASSERT_EQ(policy->count(), 3);
    EXPECT_EQ(policy->itemText(0).toStdString(), "保持不变");
    EXPECT_EQ(policy->itemText(1).toStdString(), "删除图片");
    EXPECT_EQ(policy->itemText(2).toStdString(), "重新下载 仍失败删除");
    EXPECT_EQ(policy->currentIndex(), 2);
    EXPECT_TRUE(policy->isEditable());
    for (const char* name : {"选择框1", "选择框2", "选择框3", "选择框4", "选择框5", "选择框6",
                             "单选框1", "单选框2", "单选框3"}) {
        EXPECT_FALSE(control<QAbstractButton>(&window, name)->isChecked()) << name;
    }

    const std::pair<const char*, std::array<int, 2>> sliders[] = {
        {"滑块条1", {361, 180}}, {"滑块条2", {201, 101}}, {"滑块条3", {201, 101}}};
    for (const auto& [name, range] : sliders) {
        auto* slider = control<QSlider>(&window, name);
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), range[0]);
        EXPECT_EQ(slider->value(), range[1]);
    }
    EXPECT_NE(control<QStatusBar>(&window, "状态条1")->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(control<QStatusBar>(&window, "状态条1")->findChild<QLabel*>()->text().toStdString(),
              "版本号：V3.1.2");

    std::vector<std::string> tools;
    for (const QAction* action : control<QToolBar>(&window, "工具条3")->actions()) {
        tools.push_back(action->text().toStdString());
    }
    EXPECT_EQ(tools, (std::vector<std::string>{"主页", "后退", "前进", "刷新"}));
}

TEST_F(MainWindowDefinition, MenusHoldTheirItemsInOrder) {
    const QList<QAction*> bar = window.menuBar()->actions();
    // The menu bar has a single entry, and the checks below take it by index. The other two menus
    // are not in the bar and are found by name among the window's children.
    ASSERT_EQ(bar.size(), 1);
    EXPECT_EQ(bar[0]->text().toStdString(), "功能菜单");
    EXPECT_EQ(item_texts(bar[0]->menu()),
              (std::vector<std::string>{"处理向导", "搬家配置", "退出"}));
    EXPECT_EQ(item_texts(control<QMenu>(&window, "列表菜单")),
              (std::vector<std::string>{"用IE打开地图地址", "-", "复制图片地址", "排除选中地址",
                                        "-", "排除所有地址"}));
    EXPECT_EQ(item_texts(control<QMenu>(&window, "系统菜单")),
              (std::vector<std::string>{"退出程序"}));
}

TEST_F(MainWindowDefinition, HiddenTriggerOpensACompletionWindowThatIsNotModal) {
    // The spy has to be connected before the click, or the signal would be missed.
    QSignalSpy opened(&window, &MainWindow::completionWindowOpened);
    // click() needs an enabled button but not a visible one, so the hidden trigger can be worked
    // from here.
    control<QPushButton>(&window, "pms")->click();
    ASSERT_EQ(opened.size(), 1);
    QWidget* completion = testing::top_level("completionWindow");
    ASSERT_NE(completion, nullptr);
    // A modal completion window would block the main window for as long as it stays open.
    EXPECT_FALSE(completion->isModal());
    completion->close();
}

TEST_F(MainWindowDefinition, FinalSizeShrinksThePageContainer) {
    window.apply_final_size();
    // Only the height changes, from 469 to 466; place and width stay as defined.
    EXPECT_EQ(control<QTabWidget>(&window, "高级选择夹1")->geometry(), QRect(-3, 107, 702, 466));
}

TEST_F(MainWindowDefinition, KeepsItsDefinedSizeWithTheStatusBarAlongItsFoot) {
    // The window has to be on screen, since the status bar's visibility is checked below.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The order matters: 668 is the outer height the window starts with, and 625 holds only after
    // apply_final_size(), which the second pass calls.
    for (const int height : {668, 625}) {
        SCOPED_TRACE(height);
        if (height == 625) {
            window.apply_final_size();
            // Lets pending resize and layout events run, so that the status bar has followed the
            // new height before it is measured.
            QCoreApplication::processEvents();
        }
        // The defined sizes include the window frame, whereas size() does not, so the outer size
        // is converted first.
        EXPECT_EQ(window.size(), client_size_of_outer(703, height));
        const auto* status = control<QStatusBar>(&window, "状态条1");
        // The bar's own coordinates are mapped to the window's, which keeps the check independent
        // of the widgets between them.
        const QRect in_window(status->mapTo(&window, QPoint(0, 0)), status->size());
        // The bar is 20 high and ends at the window's lower edge. Its width of 723 is more than
        // the outer width of 703, so it reaches past the right side.
        EXPECT_EQ(in_window, QRect(0, window.height() - 20, 723, 20));
        EXPECT_TRUE(status->isVisible());
    }
    window.hide();
}

TEST_F(MainWindowDefinition, TheLogBoxEndsAboveTheStatusBar) {
    window.apply_final_size();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A control on a page that is not in front is not visible, and the box's place should be
    // measured as the user sees it. The assertion below confirms that its page is showing.
    window.navigate(2);
    QCoreApplication::processEvents();
    const auto* log_box = control<QPlainTextEdit>(&window, "编辑框2");
    const auto* status = control<QStatusBar>(&window, "状态条1");
    ASSERT_TRUE(log_box->isVisible());
    // The point at height() lies one pixel below the last row of the box, so a box that ends
    // exactly where the bar begins gives equal values and passes.
    const int log_bottom = log_box->mapTo(&window, QPoint(0, log_box->height())).y();
    EXPECT_LE(log_bottom, status->mapTo(&window, QPoint(0, 0)).y());
    // Shortened by the few pixels the bar covers, not emptied.
    EXPECT_GE(log_box->height(), 90);
    window.hide();
}

TEST_F(MainWindowDefinition, FirstShowsCentredAndThenStaysWhereTheSellerPutIt) {
    window.apply_final_size();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The available area leaves out space the desktop keeps for itself, such as a taskbar.
    const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The frame is centred, title bar included. A distance of 2 allows for one pixel of rounding
    // in each direction.
    EXPECT_LE((window.frameGeometry().center() - screen_centre).manhattanLength(), 2);
    window.hide();
    // Centring belongs to the first show only. If the second show centred again, the position set
    // here would be lost.
    window.move(10, 20);
    window.show();
    EXPECT_EQ(window.pos(), QPoint(10, 20));
    window.hide();
}

// Sizes, captions and flags are set by the constructors, so none of the windows has to be shown
// here.
TEST(OtherWindows, HaveEveryControlWithCaptionAndPlace) {
    LoadingWindow loading;
    EXPECT_EQ(loading.size(), QSize(460, 334));
    EXPECT_TRUE(loading.windowFlags().testFlag(Qt::FramelessWindowHint));
    expect_controls(&loading, {{"图片框1", "QLabel", "", {0, 0, 460, 280}},
                               {"透明标签1", "QLabel", "", {70, 285, 320, 16}},
                               {"进度条1", "QProgressBar", "", {16, 304, 427, 24}}});
    EXPECT_EQ(control<QProgressBar>(&loading, "进度条1")->maximum(), 100);

    // Created with new because this window deletes itself once closed, as the last test shows. It
    // is never closed here, so the test deletes it; the same goes for the exit window below.
    auto* completion = new CompletionWindow;
    EXPECT_EQ(completion->windowTitle().toStdString(), "处理完成！");
    EXPECT_TRUE(completion->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(completion->isModal());
    expect_controls(completion, {{"透明标签1", "QLabel", "图片已下载完成：", {8, 8, 98, 24}},
                                 {"透明标签4", "QLabel", "图片总数：", {40, 32, 150, 24}},
                                 {"透明标签2", "QLabel", "成功：", {40, 69, 256, 32}},
                                 {"透明标签3", "QLabel", "失败：", {40, 101, 500, 24}},
                                 {"透明标签5", "QLabel", "", {16, 125, 184, 40}},
                                 {"按钮1", "QPushButton", "确定", {234, 141, 80, 24}}});
    delete completion;

    auto* exit_window = new ExitWindow;
    EXPECT_EQ(exit_window->windowTitle().toStdString(), "退出程序？");
    // While it is open, an application-modal window blocks input to all other windows of the
    // program.
    EXPECT_EQ(exit_window->windowModality(), Qt::ApplicationModal);
    expect_controls(exit_window, {{"图形按钮1", "QToolButton", "", {16, 27, 40, 40}},
                                  {"标签1", "QLabel", "你是否确定退出程序！", {68, 20, 168, 40}},
                                  {"按钮1", "QPushButton", "确 定", {88, 89, 72, 26}},
                                  {"按钮2", "QPushButton", "取 消", {168, 90, 72, 26}}});
    delete exit_window;

    LoginWindow login;
    EXPECT_EQ(login.windowTitle().toStdString(), "登陆淘宝图片空间");
    EXPECT_EQ(login.windowModality(), Qt::ApplicationModal);
    expect_controls(
        &login,
        {{"互联网浏览器1", "QWebEngineView", "", {0, 0, 486, 272}},
         {"标签1",
          "QLabel",
          "1、在上述窗口中登陆淘宝图片空间（请勿担心安全问题，此为淘宝官网登陆页面，如担心安全问题"
          "，"
          "请用子账号并设置好权限后再登陆，官方不再作任何安全与否的解释）",
          {8, 283, 464, 29}},
         {"标签2", "QLabel", "2、点右边的刷新，选择图片要上传的文件夹", {8, 317, 240, 16}},
         {"按钮1", "QPushButton", "刷新", {263, 313, 48, 24}},
         {"组合框1", "QComboBox", "", {328, 315, 136, 24}},
         {"标签3", "QLabel", "3、选好配置后点确定", {8, 345, 120, 16}},
         {"选择框1", "QCheckBox", "上传为非防盗链图片", {133, 345, 133, 16}},
         {"选择框2", "QCheckBox", "添加水印（水印在淘宝图片空间设置）", {264, 345, 230, 16}},
         {"按钮3", "QPushButton", "取消", {248, 366, 88, 32}},
         {"按钮2", "QPushButton", "确认", {369, 366, 88, 32}}});
    // Of the two upload options, the first starts checked and the second does not.
    EXPECT_TRUE(control<QAbstractButton>(&login, "选择框1")->isChecked());
    EXPECT_FALSE(control<QAbstractButton>(&login, "选择框2")->isChecked());
}

// The program reaches the controls through the windows' accessors; each hands out the control
// of its definition's name.
TEST(OtherWindows, AccessorsHandOutTheControlsOfTheirNames) {
    LoginWindow login;
    CompletionWindow completion;
    struct Case {
        const QWidget* window;
        const QWidget* reached;
        const char* name;
    };
    const Case cases[] = {
        {&login, login.browser(), "互联网浏览器1"},
        {&login, login.refresh_button(), "按钮1"},
        {&login, login.folder_box(), "组合框1"},
        {&login, login.public_box(), "选择框1"},
        {&login, login.watermark_box(), "选择框2"},
        {&login, login.cancel_button(), "按钮3"},
        {&login, login.confirm_button(), "按钮2"},
        {&completion, completion.heading_label(), "透明标签1"},
        {&completion, completion.total_label(), "透明标签4"},
        {&completion, completion.done_label(), "透明标签2"},
        {&completion, completion.failed_label(), "透明标签3"},
        {&completion, completion.note_label(), "透明标签5"},
        {&completion, completion.ok_button(), "按钮1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reached, control<QWidget>(c.window, c.name));
    }
}

TEST(OtherWindows, LoginWindowClosesOnlyFromItsButtons) {
    LoginWindow login;
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    // Both usual ways out of a dialog are tried, closing the window and pressing Escape, which
    // QDialog normally treats as reject. The window has to be visible after both.
    login.close();
    QTest::keyClick(&login, Qt::Key_Escape);
    EXPECT_TRUE(login.isVisible());
    // finish() is the way to end the dialog from code, and false gives the result Rejected.
    login.finish(false);
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.result(), QDialog::Rejected);
}

TEST(OtherWindows, EscapeAndItsButtonsCloseTheSmallWindows) {
    auto* exit_window = new ExitWindow;
    // QPointer turns null when its object is destroyed, so the test can watch for the deletion
    // without touching freed memory.
    QPointer<ExitWindow> exit_alive(exit_window);
    exit_window->show();
    QTest::keyClick(exit_window, Qt::Key_Escape);
    // The window may already be gone or only hidden. The null check comes first, so a deleted
    // window is not asked whether it is visible.
    EXPECT_TRUE(exit_alive.isNull() || !exit_window->isVisible());
    // Waiting runs the event loop, which a deferred deletion needs. It returns as soon as the
    // pointer is null; the 30 seconds are only the upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exit_alive.isNull(); }, 30000));

    auto* completion = new CompletionWindow;
    QPointer<CompletionWindow> completion_alive(completion);
    completion->show();
    // A real click on the button, not a call to close(), so the connection from the button to
    // closing is tested as well.
    QTest::mouseClick(control<QAbstractButton>(completion, "按钮1"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return completion_alive.isNull(); }, 30000));
}

}  // namespace
}  // namespace picmove::ui
