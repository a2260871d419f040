// The navigation bar: where its items lie and which item a point hits, what a click selects and
// calls, which items a hover or a press redraws, and how the main window's bar looks in each of
// its looks, against reference pictures of ours.
//
// The reference pictures are made by this test: run it with PICMOVE_WRITE_REFERENCES=1 and look
// at the files in tests/ui/reference before committing them.

#include "ui/widgets/navigation_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabWidget>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <vector>

#include "config/moving_options.h"
#include "net/network.h"
#include "tests/ui/main_window_test_base.h"
#include "tests/ui/ui_test_support.h"
#include "ui/skin/skin.h"
#include "ui/windows/main_window.h"

namespace picmove::ui {
namespace {

using testing::control;
using testing::top_level;

void send_mouse(NavigationBar* bar, QEvent::Type type, QPointF at) {
    const bool button_change = type != QEvent::MouseMove;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::MouseButtons();
    QMouseEvent event(type, at, bar->mapToGlobal(at), button_change ? Qt::LeftButton : Qt::NoButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
}

void move_to(NavigationBar* bar, QPointF at) {
    send_mouse(bar, QEvent::MouseMove, at);
}

// As a seller does it: the mouse comes over the point, presses and lets go.
void click_at(NavigationBar* bar, QPointF at) {
    move_to(bar, at);
    send_mouse(bar, QEvent::MouseButtonPress, at);
    send_mouse(bar, QEvent::MouseButtonRelease, at);
}

void leave(NavigationBar* bar) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(bar, &event);
}

QImage picture_of(NavigationBar* bar) {
    return bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The columns in which two pictures of the bar differ.
std::vector<int> changed_columns(const QImage& a, const QImage& b) {
    std::vector<int> columns;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

// A bar of five items on a host reaching past its window, as the main window holds it.
class BarOnHost : public ::testing::Test {
  protected:
    BarOnHost() {
        window.setFixedSize(697, 120);
        host->setGeometry(0, 0, 736, 64);
        bar->attach(host, 65, 58, Qt::white, QImage(), true);
        bar->set_click_handler([this](int item) { calls.push_back(item); });
        for (const char* caption : {"一", "二", "三", "四", "五"}) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(QColor(0x30, 0x90, 0xE0));
            bar->add_item({picture, QString::fromUtf8(caption), false});
            if (bar->item_count() == 2) {
                bar->add_separator(5);
            }
        }
    }

    QWidget window;
    QLabel* host = new QLabel(&window);
    NavigationBar* bar = new NavigationBar(host);
    std::vector<int> calls;
};

TEST_F(BarOnHost, ItemsLieInARowAndOnlyTheHorizontalPositionHits) {
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 697, 64));
    for (int item = 1; item <= 5; ++item) {
        EXPECT_EQ(bar->item_rectangle(item), QRectF(5 + 70 * (item - 1), 0, 65, 58)) << item;
    }
    const struct {
        double x;
        int item;
    } hits[] = {{4, 0},  {5, 1},   {69.5, 1}, {70, 1},  {70.5, 0},   {74.9, 0},
                {75, 2}, {144, 0}, {145, 3},  {350, 5}, {350.01, 0}, {600, 0}};
    for (const auto& hit : hits) {
        EXPECT_EQ(bar->item_at(hit.x), hit.item) << "x = " << hit.x;
    }
}

// The handler hears only of an item newly selected, wherever in its columns the click lands.
TEST_F(BarOnHost, AClickSelectsItsItemAndCallsOnlyForANewSelection) {
    EXPECT_EQ(bar->selected_item(), 1);
    const struct {
        const char* what;
        QPointF press;
        QPointF release;
        std::vector<int> calls;
        int selected;
    } steps[] = {
        {"the item selected from the start", {30, 20}, {30, 20}, {}, 1},
        {"below the items", {100, 62}, {100, 62}, {2}, 2},
        {"the same again", {80, 5}, {80, 5}, {2}, 2},
        {"a gap", {72, 20}, {72, 20}, {2}, 2},
        {"right of the last item", {351, 20}, {351, 20}, {2}, 2},
        {"pressed on one, let go over another", {150, 20}, {220, 30}, {2, 4}, 4},
        {"let go below the bar", {300, 20}, {300, 80}, {2, 4}, 4},
        {"exit", {300, 20}, {300, 20}, {2, 4, 5}, 5},
        {"exit again after the question was cancelled", {300, 20}, {300, 20}, {2, 4, 5}, 5},
        {"another item", {10, 20}, {10, 20}, {2, 4, 5, 1}, 1},
        {"exit once more", {300, 20}, {300, 20}, {2, 4, 5, 1, 5}, 5},
    };
    for (const auto& step : steps) {
        move_to(bar, step.press);
        send_mouse(bar, QEvent::MouseButtonPress, step.press);
        move_to(bar, step.release);
        send_mouse(bar, QEvent::MouseButtonRelease, step.release);
        EXPECT_EQ(calls, step.calls) << step.what;
        EXPECT_EQ(bar->selected_item(), step.selected) << step.what;
    }
}

// A bar attached again starts empty; without exclusive selection a click flips only an item that
// toggles, and the handler hears of every click that finds its item unselected.
TEST_F(BarOnHost, AttachedAgainWithoutExclusiveSelectionOnlyTogglingItemsFlip) {
    click_at(bar, {100, 20});
    bar->attach(host, 65, 58, Qt::white, QImage(), false);
    EXPECT_EQ(bar->item_count(), 0);
    EXPECT_EQ(bar->selected_item(), 0);
    click_at(bar, {100, 20});
    EXPECT_EQ(calls, std::vector<int>{2});

    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    bar->add_item({picture, QStringLiteral("开"), true});
    bar->add_item({picture, QStringLiteral("关"), false});
    EXPECT_EQ(bar->selected_item(), 0);
    for (const double x : {30, 30, 30, 100, 100}) {
        click_at(bar, {x, 20});
    }
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 1, 2, 2}));
    EXPECT_EQ(bar->selected_item(), 2);

    bar->detach();
    EXPECT_TRUE(bar->isHidden());
    click_at(bar, {30, 20});
    EXPECT_EQ(calls.size(), 5u);
}

// Hover and press redraw their own item alone; the gaps, the space right of the items and
// leaving the bar give the item its plain look back.
TEST_F(BarOnHost, HoverAndPressChangeOnlyTheirItem) {
    window.show();
    const QImage start = picture_of(bar);
    // The columns of item 3.
    const auto within_item3 = [&](const QImage& now) {
        const std::vector<int> changed = changed_columns(start, now);
        return !changed.empty() && changed.front() >= 145 && changed.back() < 210;
    };

    move_to(bar, {170, 40});
    const QImage hovered = picture_of(bar);
    EXPECT_TRUE(within_item3(hovered));
    send_mouse(bar, QEvent::MouseButtonPress, {170, 40});
    const QImage pressed = picture_of(bar);
    EXPECT_TRUE(within_item3(pressed));
    EXPECT_FALSE(changed_columns(hovered, pressed).empty());
    send_mouse(bar, QEvent::MouseButtonRelease, {170, 200});
    EXPECT_TRUE(calls.empty());

    const QPointF away[] = {{142, 40}, {212, 40}, {400, 10}};
    for (const QPointF& point : away) {
        move_to(bar, {170, 40});
        ASSERT_NE(picture_of(bar), start);
        move_to(bar, point);
        EXPECT_EQ(picture_of(bar), start) << point.x();
    }
    move_to(bar, {170, 40});
    leave(bar);
    EXPECT_EQ(picture_of(bar), start);
    // The selected item shows its selected look under the mouse too.
    move_to(bar, {30, 40});
    EXPECT_EQ(picture_of(bar), start);
}

class MainWindowBar : public testing::MainWindowTest {
  protected:
    MainWindowBar() { window.build_navigation_bar(); }

    NavigationBar* bar() { return window.navigation_bar(); }
};

TEST_F(MainWindowBar, NavigatesAndFollowsTheMenuAndTheExitQuestion) {
    ASSERT_EQ(bar()->parentWidget(), control<QLabel>(&window, "透明标签3"));
    ASSERT_EQ(bar()->item_count(), 5);
    const char* captions[] = {"开始页面", "处理向导", "搬家配置", "使用帮助", "退出系统"};
    for (int item = 1; item <= 5; ++item) {
        EXPECT_EQ(bar()->item(item).caption.toStdString(), captions[item - 1]);
        EXPECT_EQ(bar()->item(item).picture.width(), item == 1 ? 256 : 128) << item;
    }
    auto* pages = control<QTabWidget>(&window, "高级选择夹1");
    const auto centre = [this](int item) { return bar()->item_rectangle(item).center(); };

    click_at(bar(), centre(2));
    EXPECT_EQ(pages->currentIndex(), 1);
    window.menuBar()->actions().at(0)->menu()->actions().at(1)->trigger();
    EXPECT_EQ(pages->currentIndex(), 2);
    // The bar follows the menu: its highlight is the page shown, and the item it left takes the
    // seller back.
    EXPECT_EQ(bar()->selected_item(), 3);
    click_at(bar(), centre(2));
    EXPECT_EQ(pages->currentIndex(), 1);
    window.menuBar()->actions().at(0)->menu()->actions().at(1)->trigger();
    click_at(bar(), centre(3));
    EXPECT_EQ(pages->currentIndex(), 2) << "a click on the page shown changes nothing";
    // So does a page asked for from outside the bar and the menu.
    window.navigate(4);
    EXPECT_EQ(bar()->selected_item(), 4);
    window.navigate(3);

    // However the question is cancelled, the highlight goes back to the page shown and a second
    // click on "退出系统" asks again.
    const std::function<void(QWidget*)> cancels[] = {
        [](QWidget* question) { control<QAbstractButton>(question, "按钮2")->click(); },
        [](QWidget* question) { question->close(); },
    };
    leave(bar());
    const QImage on_page_three = picture_of(bar());
    for (const auto& cancel : cancels) {
        click_at(bar(), centre(5));
        QWidget* question = top_level("exitWindow");
        ASSERT_NE(question, nullptr);
        QPointer<QWidget> alive(question);
        cancel(question);
        ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
        EXPECT_EQ(bar()->selected_item(), 3);
        EXPECT_EQ(pages->currentIndex(), 2);
        leave(bar());
        EXPECT_EQ(picture_of(bar()), on_page_three);
    }
    click_at(bar(), centre(5));
    ASSERT_NE(top_level("exitWindow"), nullptr);
    top_level("exitWindow")->close();
}

TEST_F(MainWindowBar, ActivationAndFocusLossRepaintTheWholeBar) {
    const QImage start = picture_of(bar());
    move_to(bar(), bar()->item_rectangle(3).center());
    ASSERT_NE(picture_of(bar()), start);
    // What the window system sends when the window gains or loses the focus.
    QEvent change(QEvent::ActivationChange);
    QApplication::sendEvent(&window, &change);
    EXPECT_EQ(picture_of(bar()), start);
}

// Within tolerance per channel, away from the captions, whose glyphs differ between font builds.
struct Difference {
    int pixels = 0;
    QPoint first;
};

Difference compare_outside_captions(const QImage& actual, const QImage& reference,
                                    const NavigationBar& bar) {
    constexpr int kTolerance = 6;
    Difference difference;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const int item = bar.item_at(x);
            const QRectF r = bar.item_rectangle(item);
            if (item != 0 && x >= r.left() + 6 && x < r.right() - 7 && y >= 40 && y <= 56) {
                continue;
            }
            const QColor a = actual.pixelColor(x, y);
            const QColor b = reference.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) > kTolerance ||
                std::abs(a.green() - b.green()) > kTolerance ||
                std::abs(a.blue() - b.blue()) > kTolerance) {
                if (difference.pixels++ == 0) {
                    difference.first = {x, y};
                }
            }
        }
    }
    return difference;
}

// The captions are there: white glyph pixels under every picture.
bool captions_drawn(const QImage& picture, const NavigationBar& bar) {
    for (int item = 1; item <= bar.item_count(); ++item) {
        const QRectF r = bar.item_rectangle(item);
        bool white = false;
        for (int y = 40; y <= 56 && !white; ++y) {
            for (int x = static_cast<int>(r.left()) + 6; x < r.right() - 7 && !white; ++x) {
                white = qGray(picture.pixel(x, y)) > 230;
            }
        }
        if (!white) {
            return false;
        }
    }
    return true;
}

TEST_F(MainWindowBar, LooksLikeItsReferencePictures) {
    const bool write = qEnvironmentVariableIsSet("PICMOVE_WRITE_REFERENCES");
    const auto centre = [this](int item) { return bar()->item_rectangle(item).center(); };
    const struct {
        const char* file;
        std::function<void()> bring_about;
    } looks[] = {
        {"navigation-start.png", [] {}},
        {"navigation-hover.png", [&] { move_to(bar(), centre(3)); }},
        {"navigation-pressed.png",
         [&] {
             move_to(bar(), centre(4));
             send_mouse(bar(), QEvent::MouseButtonPress, centre(4));
         }},
        {"navigation-selected.png",
         [&] {
             click_at(bar(), centre(2));
             move_to(bar(), centre(1));
         }},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.file);
        look.bring_about();
        const QImage actual = picture_of(bar());
        leave(bar());
        const QString file =
            QStringLiteral(PICMOVE_REFERENCE_PICTURES "/") + QString::fromLatin1(look.file);
        if (write) {
            ASSERT_TRUE(actual.save(file));
            continue;
        }
        const QImage reference(file);
        ASSERT_FALSE(reference.isNull()) << "no reference picture " << file.toStdString();
        ASSERT_EQ(actual.size(), reference.size());
        const Difference difference = compare_outside_captions(actual, reference, *bar());
        EXPECT_EQ(difference.pixels, 0)
            << "first at " << difference.first.x() << ", " << difference.first.y();
        EXPECT_TRUE(captions_drawn(actual, *bar()));
    }
    if (write) {
        GTEST_SKIP() << "reference pictures written to " PICMOVE_REFERENCE_PICTURES;
    }
}

}  // namespace
}  // namespace picmove::ui
