// The windows lay out with the font they get: under WenQuanYi Micro Hei, the font they were drawn
// with, and under Noto Sans CJK, which a seller's system gets with the package, every menu title
// shows in the menu bar, every text of a label, check box or radio button shows whole inside its
// window without running into another, the about text needs no scrolling, and the navigation
// bar's captions keep the thin strokes they were drawn with.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "config/moving_options.h"
#include "net/network.h"
#include "tests/ui/ui_test_support.h"
#include "ui/skin/skin.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/navigation_item_looks.h"
#include "ui/windows/exit_window.h"
#include "ui/windows/loading_window.h"
#include "ui/windows/login_window.h"
#include "ui/windows/main_window.h"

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

// How far, in pixels, the text of a label, check box or radio button reaches past its top or foot:
// a copy of it, black on white, is drawn taller by a margin above and below, with the text where
// the control's alignment puts it, and any dark pixel outside the control's own rows is text the
// control cuts off.
int text_cut_off(const QWidget* control) {
    constexpr int kMargin = 30;
    std::unique_ptr<QWidget> copy;
    Qt::Alignment alignment = Qt::AlignVCenter;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        auto* twin = new QLabel(label->text());
        twin->setWordWrap(label->wordWrap());
        twin->setAlignment(label->alignment());
        twin->setMargin(label->margin());
        alignment = label->alignment() & Qt::AlignVertical_Mask;
        copy.reset(twin);
    } else if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        copy = std::make_unique<QCheckBox>(box->text());
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(control)) {
        copy = std::make_unique<QRadioButton>(radio->text());
    } else {
        return 0;
    }
    copy->setFont(control->font());
    QPalette palette = copy->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    copy->setPalette(palette);
    copy->setAutoFillBackground(true);
    copy->resize(control->width(), control->height() + 2 * kMargin);
    const int top = alignment & Qt::AlignTop      ? 0
                    : alignment & Qt::AlignBottom ? 2 * kMargin
                                                  : kMargin;
    const QImage picture = copy->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    int cut = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const int row = static_cast<int>(y / ratio);
        const int outside = row < top ? top - row : row - (top + control->height() - 1);
        if (outside <= 0) {
            continue;
        }
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < 128) {
                cut = std::max(cut, outside);
            }
        }
    }
    return cut;
}

// Every text control shown in the window: it writes in the application's font, its text shows
// whole, it lies inside the window, and it runs into no text control below it.
void expect_texts_whole(const QWidget* window) {
    std::vector<const QWidget*> texts;
    for (const QWidget* each : window->findChildren<QWidget*>()) {
        if ((qobject_cast<const QLabel*>(each) != nullptr &&
             !static_cast<const QLabel*>(each)->text().isEmpty()) ||
            (qobject_cast<const QCheckBox*>(each) != nullptr) ||
            (qobject_cast<const QRadioButton*>(each) != nullptr)) {
            if (each->isVisibleTo(window) && each->isVisible()) {
                texts.push_back(each);
            }
        }
    }
    ASSERT_FALSE(texts.empty());
    for (const QWidget* text : texts) {
        const std::string name = text->objectName().toStdString();
        SCOPED_TRACE(name.empty() ? text->metaObject()->className() : name);
        // The controls that carry their own font take the desktop's too: the test measures the
        // font it means to.
        EXPECT_EQ(QFontInfo(text->font()).family(), QApplication::font().family());
        EXPECT_EQ(text_cut_off(text), 0) << "in " << text->height() << " pixels";
        const QRect in_window(text->mapTo(window, QPoint(0, 0)), text->size());
        EXPECT_LE(in_window.bottom(), window->height() - 1);
        // Controls of one row may touch at their sides, as drawn; one that starts lower must
        // start below the other's text.
        for (const QWidget* other : texts) {
            const QRect a = text->geometry();
            const QRect b = other->geometry();
            if (other->parentWidget() == text->parentWidget() && b.top() > a.top() &&
                a.intersected(b).width() > 2) {
                EXPECT_LT(a.bottom(), b.top()) << "runs into " << other->objectName().toStdString();
            }
        }
    }
}

TEST_P(UnderFont, EveryTextShowsWholeOnEveryPage) {
    wear_skin();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const int page : {1, 2, 3, 4}) {
        SCOPED_TRACE(page);
        window.navigate(page);
        QCoreApplication::processEvents();
        expect_texts_whole(&window);
    }
    window.navigate(1);
    QCoreApplication::processEvents();
    const auto* about = testing::control<QPlainTextEdit>(&window, "编辑框7");
    EXPECT_EQ(about->verticalScrollBar()->maximum(), 0) << "the about text needs scrolling";
    window.hide();
}

TEST_P(UnderFont, EveryTextShowsWholeInTheOtherWindows) {
    wear_skin();
    LoginWindow login;
    LoadingWindow loading;
    loading.set_status(QStringLiteral("正在加载预定信息--"));
    ExitWindow exit_window;
    for (QWidget* other : {static_cast<QWidget*>(&login), static_cast<QWidget*>(&loading),
                           static_cast<QWidget*>(&exit_window)}) {
        SCOPED_TRACE(other->objectName().toStdString());
        other->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
        expect_texts_whole(other);
        other->hide();
    }
}

// 宋体 drew the 12 px captions from its bitmaps, strokes one pixel wide and unsmoothed; smoothed
// white on black, a font heavier than WenQuanYi's (Noto Sans CJK's lightest face in Debian) looks
// bold. A caption is text colour or background, nothing between, at 100 % and at 150 %.
TEST_P(UnderFont, NavigationCaptionsAreDrawnUnsmoothed) {
    const QImage none;
    const QString caption = QStringLiteral("处理向导");
    const QColor white = Qt::white;
    for (const qreal scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QImage bar(QSize(65, 58) * scale, QImage::Format_ARGB32_Premultiplied);
        bar.setDevicePixelRatio(scale);
        bar.fill(Qt::black);
        QPainter painter(&bar);
        draw_navigation_item(painter, QRectF(0, 0, 65, 58), NavigationLook::plain,
                             {none, caption, white});
        painter.end();
        int text = 0;
        int between = 0;
        for (int y = 0; y < bar.height(); ++y) {
            for (int x = 0; x < bar.width(); ++x) {
                const int grey = qGray(bar.pixel(x, y));
                text += grey == 255 ? 1 : 0;
                between += grey > 0 && grey < 255 ? 1 : 0;
            }
        }
        EXPECT_GT(text, 0);
        EXPECT_EQ(between, 0) << "of " << text << " text pixels";
    }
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
