// The skin: one colour scheme for every window, open or opened later; hue, saturation and
// brightness from the three sliders; the navigation bar's host left as it was; and the platform's
// look when the skin data is not a skin.

#include "ui/skin/skin.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QSlider>
#include <QStyle>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "config/moving_options.h"
#include "net/network.h"
#include "tests/ui/main_window_test_base.h"
#include "tests/ui/ui_test_support.h"
#include "ui/skin/skin_scheme.h"
#include "ui/windows/main_window.h"

namespace picmove::ui {
namespace {

// Passes the size along with the bytes, so a zero byte inside the data does not end it. Callers
// hand in temporaries such as skin_resource(), which are gone after the statement, so the pointer
// holds only during the call.
void attach(Skin& skin, const QByteArray& data) {
    skin.attach_res(data.constData(), static_cast<std::size_t>(data.size()), nullptr, 0, 0, 0);
}

class SkinnedProgram : public testing::MainWindowTest {};

TEST_F(SkinnedProgram, AdjustingRecoloursEveryWindowButTheNavigationBarsHost) {
    // Taken before the skin is attached; afterwards the application palette is no longer the
    // platform's.
    const QPalette unskinned = QApplication::palette();
    QLabel* host = window.navigation_host();
    attach(skin, skin_resource());
    skin.adjust_hsv(0, -14, 10);
    skin.detach_ex(host);
    window.build_navigation_bar();
    // Opened after the skin came: they wear it all the same.
    window.show_completion_window();
    window.show_exit_window();
    // top_level() finds visible windows only, so a window that failed to open is null here and the
    // assertion below stops the test before it is used.
    const std::vector<QWidget*> windows = {&window, testing::top_level("completionWindow"),
                                           testing::top_level("exitWindow")};
    ASSERT_TRUE(windows[1] != nullptr && windows[2] != nullptr);
    // Read after the first adjustment and before the second, as the base the turned hue is
    // measured from.
    const QColor highlight = window.palette().color(QPalette::Highlight);
    EXPECT_NE(window.palette().color(QPalette::Window), unskinned.color(QPalette::Window));
    const QImage host_look = host->grab().toImage();

    // Only the hue differs from the first call. The values replace the earlier ones instead of
    // adding to them, which is why the saturation below must come out unchanged.
    skin.adjust_hsv(120, -14, 10);

    for (QWidget* open : windows) {
        SCOPED_TRACE(open->objectName().toStdString());
        const QColor turned = open->palette().color(QPalette::Highlight);
        // The sum wraps at 360: a hue of 300 turned by 120 is 60. One step of tolerance covers
        // rounding to whole colour channels.
        EXPECT_NEAR(turned.hslHue(), (highlight.hslHue() + 120) % 360, 1);
        EXPECT_NEAR(turned.hslSaturation(), highlight.hslSaturation(), 1);
        EXPECT_EQ(open->palette().color(QPalette::Window),
                  window.palette().color(QPalette::Window));
    }
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::Highlight}) {
        EXPECT_EQ(host->palette().color(role), unskinned.color(role)) << role;
    }
    // Equal palettes alone would miss a change that comes from a style sheet or from repainting,
    // so the pixels are compared too.
    EXPECT_EQ(host->grab().toImage(), host_look);
    // A window left open would be found by a later top_level() call for the same name.
    for (QWidget* open : {windows[1], windows[2]}) {
        open->close();
    }
}

TEST_F(SkinnedProgram, MenuBarTakesTheSkinAtTheHeightGiven) {
    attach(skin, skin_resource());
    skin.set_title_menu_bar(&window, 1, 22, 0, 15);
    // Qt applies a changed layout later, from the event loop. Activating it here gives the menu
    // bar its new height before it is read.
    window.layout()->activate();
    QMenuBar* menu_bar = window.menuBar();
    EXPECT_EQ(menu_bar->height(), 22);
    // The top of the skin's menu bar is its lightest blue, not the window's colour.
    const QColor top = menu_bar->grab().toImage().pixelColor(menu_bar->width() - 2, 0);
    // The differences of the three channels are added up, so one step off in each still passes.
    EXPECT_LE(
        std::abs(top.red() - 0xF7) + std::abs(top.green() - 0xFA) + std::abs(top.blue() - 0xFD), 3)
        << top.name().toStdString();
}

TEST_F(SkinnedProgram, SlidersSetTheirOwnPartAndKeepWhatTheOthersLastSet) {
    attach(skin, skin_resource());
    skin.adjust_hsv(0, -14, 10);
    // A second reading of the same data, independent of the attached skin, gives the palette each
    // release should lead to.
    const std::optional<SkinScheme> scheme = SkinScheme::read(skin_resource().toStdString());
    ASSERT_TRUE(scheme);
    // The rows run in order on one window, and each builds on those before it. The hue sent is the
    // position less 181 (180 gives -1, 361 gives 180); saturation and brightness are the position
    // less 101 (121 gives 20, 0 gives -101).
    struct Release {
        const char* slider;
        int position;
        ColourAdjustment sent;
    };
    // The values start at 0, not at those of the start-up: the first release sends 0 for the
    // parts no slider has set yet.
    const Release releases[] = {
        {"滑块条2", 121, {0, 20, 0}},     {"滑块条1", 180, {-1, 20, 0}},
        {"滑块条3", 0, {-1, 20, -101}},   {"滑块条2", 101, {-1, 0, -101}},
        {"滑块条1", 361, {180, 0, -101}},
    };
    for (const Release& release : releases) {
        SCOPED_TRACE(release.slider + std::to_string(release.position));
        auto* slider = testing::control<QSlider>(&window, release.slider);
        slider->setValue(release.position);
        // Going down and up again makes Qt emit sliderPressed and sliderReleased, as a mouse
        // would. setValue() alone emits no release, and the position has to be set before it.
        slider->setSliderDown(true);
        slider->setSliderDown(false);
        EXPECT_EQ(skin.adjustment(), release.sent);
        EXPECT_EQ(window.palette().color(QPalette::Highlight),
                  scheme->palette(release.sent).color(QPalette::Highlight));
    }
}

TEST(SkinData, WhatIsNotASkinLeavesThePlatformsLook) {
    const QByteArray ours = skin_resource();
    // Makes sure that the case cut to 9 bytes ends inside the first line: what is left of it is
    // "picmove s".
    ASSERT_TRUE(ours.startsWith("picmove skin 1\n"));
    // length overrides the size passed on, for the cut skin and for a null pointer that claims
    // 1000 bytes. null is a field of its own because constData() of an empty QByteArray is not
    // null.
    struct Case {
        const char* what;
        QByteArray data;
        qsizetype length = -1;  // all of data
        bool null = false;
    };
    // The program's bytes carry an explicit length, since the zero bytes would otherwise end the
    // literal after three. In the colour cases one thing is wrong each time: #E6EEF has five
    // digits instead of six, $Base has no colour line, frame is no role, or Window is absent.
    const Case cases[] = {
        {"no data", {}, 1000, true},
        {"nothing", ""},
        {"a program", QByteArray("MZ\x90\x00\x03\x00\x00\x00PE\x00\x00", 13)},
        {"our skin cut in its first line", ours, 9},
        {"a colour spelt otherwise", "picmove skin 1\n[colours]\nWindow #E6EEF\nButton #D6E4F2\n"},
        {"a sheet naming a colour not given",
         "picmove skin 1\n[colours]\nWindow #E6EEF6\nButton #D6E4F2\n[style]\n"
         "QMenu { background: $Base; }\n"},
        {"a disabled colour of no role",
         "picmove skin 1\n[colours]\nWindow #E6EEF6\nButton #D6E4F2\ndisabled frame #000000\n"},
        {"no window colour", "picmove skin 1\n[colours]\nButton #D6E4F2\n"},
    };
    const QPalette platform = QApplication::palette();
    const QString platform_style = QApplication::style()->name();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Skin skin;
        QWidget window;
        skin.attach_res(c.null ? nullptr : c.data.constData(),
                        static_cast<std::size_t>(c.length >= 0 ? c.length : c.data.size()), nullptr,
                        0, 0, 0);
        // With nothing attached, these calls must leave the palette and the style sheet as they
        // were.
        skin.set_title_menu_bar(&window, 1, 22, 0, 15);
        skin.adjust_hsv(0, -14, 10);
        skin.detach_ex(&window);
        EXPECT_FALSE(skin.attached());
        EXPECT_EQ(QApplication::palette(), platform);
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
    }
    // The smallest skin: a window and a button colour.
    {
        // The block ends the skin's life before the checks below, which look at what its
        // destructor puts back.
        Skin skin;
        // Lines ending in CR LF are read like those ending in LF.
        attach(skin, "picmove skin 1\r\n[colours]\r\nWindow #102030\r\nButton #405060\r\n");
        EXPECT_TRUE(skin.attached());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    }
    // A skin that goes hands back the look that was there.
    EXPECT_EQ(QApplication::palette(), platform);
    EXPECT_EQ(QApplication::style()->name(), platform_style);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

// The adjustment works on hue, saturation and lightness. Red turned by -181 lands on hue 179, just
// short of cyan, hence 251 for blue. Saturation changes in proportion: (102, 128, 153) has 20
// percent, and +100 doubles it to 40, which spreads the channels to 77 and 178. Grey has no hue to
// turn, and -101 stops at the same result as -100.
TEST(ColourAdjustment, TurnsHueAndMovesSaturationAndBrightnessInPercent) {
    struct Case {
        QColor colour;
        ColourAdjustment adjustment;
        QColor expected;
    };
    const Case cases[] = {
        {QColor(255, 0, 0), {120, 0, 0}, QColor(0, 255, 0)},
        {QColor(255, 0, 0), {-120, 0, 0}, QColor(0, 0, 255)},
        {QColor(255, 0, 0), {-181, 0, 0}, QColor(0, 255, 251)},
        {QColor(128, 128, 128), {90, 0, 0}, QColor(128, 128, 128)},
        {QColor(51, 102, 204), {0, -100, 0}, QColor(128, 128, 128)},
        {QColor(51, 102, 204), {0, -101, 0}, QColor(128, 128, 128)},
        {QColor(102, 128, 153), {0, 100, 0}, QColor(77, 128, 178)},
        {QColor(51, 102, 204), {0, 0, 100}, QColor(255, 255, 255)},
        {QColor(51, 102, 204), {0, 0, -101}, QColor(0, 0, 0)},
        {QColor(0, 0, 0), {0, 0, 50}, QColor(128, 128, 128)},
        {QColor(255, 255, 255), {0, 0, -50}, QColor(128, 128, 128)},
    };
    for (const Case& c : cases) {
        const QColor result = adjusted(c.colour, c.adjustment);
        SCOPED_TRACE(c.colour.name().toStdString() + " " + std::to_string(c.adjustment.hue) + " " +
                     std::to_string(c.adjustment.saturation) + " " +
                     std::to_string(c.adjustment.brightness) + " gave " +
                     result.name().toStdString());
        // Converting to hue, saturation and lightness and back may round a channel by one.
        EXPECT_LE(std::abs(result.red() - c.expected.red()), 1);
        EXPECT_LE(std::abs(result.green() - c.expected.green()), 1);
        EXPECT_LE(std::abs(result.blue() - c.expected.blue()), 1);
    }
}

}  // namespace
}  // namespace picmove::ui
