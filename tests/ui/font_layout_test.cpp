// The windows lay out with the font they get: under WenQuanYi Micro Hei, the font they were drawn
// with, and under Noto Sans CJK, which a seller's system gets with the package, every menu title
// shows in the menu bar.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest/QTest>

#include "config/moving_options.h"
#include "net/network.h"
#include "tests/ui/ui_test_support.h"
#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/skin.h"

namespace picmove::ui {
namespace {

// The application's font, of that family, for as long as it lives.
class ApplicationFont {
  public:
    explicit ApplicationFont(const char* family) : before_(QApplication::font()) {
        QFont font = before_;
        font.setFamilies({QString::fromUtf8(family)});
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(before_); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

  private:
    QFont before_;
};

// Each test runs once under each font; the windows are made after the font is set, as the
// program makes them after the desktop's font is known.
class UnderFont : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // A family that is not installed would leave the test on some other font, passing on
        // nothing.
        const QString family = QString::fromUtf8(GetParam());
        ASSERT_TRUE(QFontDatabase::families().contains(family))
            << GetParam() << " is not installed: scripts/deps installs it";
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), family);
    }

    // The skin as the program puts it on at start-up.
    void wear_skin() {
        const QByteArray data = skin_resource();
        skin.attach_res(data.constData(), static_cast<std::size_t>(data.size()), nullptr, 0, 0, 0);
        skin.set_title_menu_bar(&window, 1, 22, 0, 15);
        skin.adjust_hsv(0, -14, 10);
        window.apply_final_size();
    }

    ApplicationFont font{GetParam()};
    config::LiveOptions options;
    testing::RecordingMessages messages;
    testing::ChosenPackage chooser;
    Skin skin;
    net::Network network{net::NetworkSettings{}};
    MainWindow window{{options, messages, chooser, skin, network, "/nonexistent/options.ini"}};
};

TEST_P(UnderFont, EveryMenuTitleShowsInsideTheMenuBar) {
    wear_skin();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenuBar* bar = window.menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    for (QAction* menu : bar->actions()) {
        SCOPED_TRACE(menu->text().toStdString());
        const QRect title = bar->actionGeometry(menu);
        EXPECT_FALSE(title.isEmpty());
        EXPECT_TRUE(bar->rect().contains(title)) << "title " << title.y() << "+" << title.height()
                                                 << " in a bar " << bar->height() << " high";
    }
    // The chevron that holds the titles that find no room.
    const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(more == nullptr || !more->isVisible());
    // A taller bar takes nothing from the pages under it: the window grows instead.
    EXPECT_GE(bar->height(), 22);
    EXPECT_GE(window.height() - bar->height(), client_size_of_outer(703, 625).height() - 22);
    window.hide();
}

INSTANTIATE_TEST_SUITE_P(Fonts, UnderFont,
                         ::testing::Values("WenQuanYi Micro Hei", "Noto Sans CJK SC"),
                         [](const ::testing::TestParamInfo<const char*>& font) {
                             QString name = QString::fromUtf8(font.param);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

}  // namespace
}  // namespace picmove::ui
