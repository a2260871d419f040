// The preview of the row selected in the address list: a local row's file, a downloaded picture
// fetched off the window's thread and kept for the next look, a failure's reason, a picture too
// large to decode, a decode stopped at its next read once its row is left, the newest selection
// winning over a fetch or decode still on its way and one fetch at a time however fast the rows
// change, and a window closed while a fetch is on its way; the preview beside the list, never
// over its rows, and the width the seller gives it kept in the options file.

#include "ui/widgets/picture_preview.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/raw_listener.h"
#include "tests/ui/run_window_test_base.h"
#include "ui/bridge/preview_decoding.h"
#include "ui/bridge/preview_loader.h"

namespace picmove::ui {
namespace {

using testing::control;
using testing::RunWindowTest;
using testing::wait_for;

std::string png_bytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string png_of(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return png_bytes(picture);
}

// A long detail picture as sellers' descriptions have them: 790 x 24000 pixels, about 100 KB.
// Its last 300 rows are white.
QImage long_detail() {
    QImage picture(790, 24000, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int top = 0; top < picture.height(); top += 600) {
        painter.fillRect(0, top, picture.width(), 300, QColor(0xC2, 0x18, 0x5B));
    }
    painter.end();
    return picture;
}

std::string long_detail_png() {
    return png_bytes(long_detail());
}

std::string long_detail_jpeg() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    long_detail().save(&buffer, "JPEG");
    return bytes.toStdString();
}

std::uint32_t crc32_of(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

std::string big_endian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A PNG whose header claims 100000 x 100000 pixels (40 GB decoded), with a few bytes of data.
std::string hostile_png() {
    const std::string header =
        "IHDR" + big_endian(100000) + big_endian(100000) + std::string("\x08\x06\x00\x00\x00", 5);
    const std::string data = "IDAT" + std::string("\x78\x9C\x63\x00\x00\x00\x01\x00\x01", 9);
    auto chunk = [](const std::string& body) {
        return big_endian(static_cast<std::uint32_t>(body.size() - 4)) + body +
               big_endian(crc32_of(body));
    };
    return "\x89PNG\r\n\x1A\n" + chunk(header) + chunk(data) + chunk("IEND");
}

// The long detail picture decoded for a preview box, as PNG and as JPEG: decoded to its end, it
// was read in many small reads, each asking whether its row was left; its row left before the
// first read or a third of the way, the reads stop at the next one and nothing comes of them,
// not even the grey rest a JPEG reader makes of a cut-off file.
TEST(PreviewDecoding, ADecodeStopsAtTheReadAfterItsRowWasLeft) {
    const QSize box(300, 380);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"png", long_detail_png()}, {"jpeg", long_detail_jpeg()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        const std::optional<PreviewLook> whole = decode_preview(c.bytes, box, [&] {
            ++reads;
            return false;
        });
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(whole->picture.size(), QSize(790, 24000).scaled(box, Qt::KeepAspectRatio));
        EXPECT_GE(reads, 12);
        for (const int left_after : {0, reads / 3}) {
            int asked = 0;
            const std::optional<PreviewLook> stopped =
                decode_preview(c.bytes, box, [&] { return ++asked > left_after; });
            EXPECT_FALSE(stopped.has_value()) << left_after;
            EXPECT_LT(asked, reads / 2) << left_after;
        }
    }
}

class PicturePreviewTest : public RunWindowTest {
  protected:
    PicturePreviewTest() {
        // The default rules' own rule for the Assistant's picture-column entries.
        window.collect_page()->set_rule_patterns({testing::kRules[0],
                                                  R"([,;"\t]([0-9a-z_-]+(?::\d*)+\|[^;"\s]*)(?=;))",
                                                  "(never-matches)"});
        server->script("/wide.png", {served(png_of(320, 80))});
        server->script("/small.png", {served(png_of(40, 30))});
        QDir(dir.path()).mkpath(QStringLiteral("shop"));
        write_file(dir.filePath(QStringLiteral("shop/tall.tbi")), png_of(100, 400));
        write_file(dir.filePath(QStringLiteral("shop/huge.tbi")), hostile_png());
    }

    static test::ScriptedAnswer served(std::string body) {
        test::ScriptedAnswer answer;
        answer.body = std::move(body);
        return answer;
    }

    // The img elements of the description, then the Assistant's local pictures by name.
    int list_with_local(const std::vector<std::string>& paths,
                        const std::vector<std::string>& local_names) {
        std::vector<std::string> addresses;
        for (const auto& path : paths) {
            addresses.push_back(server->url(path));
        }
        return list_addresses_with_local(addresses, local_names);
    }
    int list_addresses_with_local(const std::vector<std::string>& addresses,
                                  const std::vector<std::string>& local_names) {
        std::string text = "title,description\r\n\"x\",\"";
        for (const auto& address : addresses) {
            text += "<img src='" + address + "'>";
        }
        text += "\"";
        text.insert(text.find("title,description") + 17, ",picture");
        text += ",\"";
        for (const auto& name : local_names) {
            text += name + ":1:0:|;";
        }
        write_file(package_path(), text + "\"\r\n");
        return choose_and_list(package_path());
    }

    PicturePreview* preview() { return window.collect_page()->preview(); }
    void select(int row) { list().select_only({{row, row}}); }
    int row_of(const std::string& text) {
        for (int i = 0; i < list().row_count(); ++i) {
            if (list().row_text(i) == text) {
                return i;
            }
        }
        ADD_FAILURE() << "no row " << text;
        return -1;
    }
    bool shows_picture() { return !preview()->pixmap().isNull(); }
    QSize picture_size() { return preview()->pixmap().size(); }
    bool shows_text_with(const char* piece) {
        return preview()->text().contains(QString::fromUtf8(piece));
    }
    std::size_t requests_for(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : server->requests()) {
            count += request.target == path ? 1 : 0;
        }
        return count;
    }
};

TEST_F(PicturePreviewTest, TheSelectedRowsPictureShowsScaledToThePreview) {
    server->script("/long.png", {served(long_detail_png())});
    ASSERT_EQ(list_with_local({"/wide.png", "/small.png", "/long.png"}, {"tall"}), 4);
    EXPECT_TRUE(preview()->isHidden());
    select(0);
    // Where the preview draws at the width it opens with, the splitter's height tall.
    const QSize box = preview()->picture_box();
    EXPECT_EQ(box.height(), box.width() + 80);
    struct Case {
        std::string row;
        QSize shown;
    };
    const Case cases[] = {
        {row("/wide.png"), {box.width(), box.width() / 4}},
        {row("/small.png"), {40, 30}},
        {"#tall:1:0:|", {box.height() / 4, box.height()}},
        // Drawn a few pixels wide, however many pixels it has at full size.
        {row("/long.png"), QSize(790, 24000).scaled(box, Qt::KeepAspectRatio)},
    };
    for (const Case& c : cases) {
        select(row_of(c.row));
        EXPECT_FALSE(preview()->isHidden()) << c.row;
        ASSERT_TRUE(wait_for([&] { return shows_picture(); })) << c.row;
        EXPECT_EQ(picture_size(), c.shown) << c.row;
        // Away and back: the next look at a row shows at once what the first one fetched.
        list().select_only({});
        EXPECT_TRUE(preview()->isHidden());
        select(row_of(c.row));
        EXPECT_EQ(picture_size(), c.shown) << c.row;
    }
    EXPECT_EQ(requests_for("/wide.png"), 1U);

    // Two rows selected, or a run under way, leave nothing to preview.
    list().select_only({{0, 1}});
    EXPECT_TRUE(preview()->isHidden());
    select(0);
    EXPECT_FALSE(preview()->isHidden());
    list().setEnabled(false);
    EXPECT_TRUE(preview()->isHidden());
}

TEST_F(PicturePreviewTest, APictureThatCannotShowSaysWhy) {
    test::ScriptedAnswer page;
    page.body = "<html><body>login first</body></html>";
    server->script("/page.jpg", {page});
    ASSERT_EQ(list_with_local({"/missing.jpg", "/page.jpg"}, {"gone", "huge"}), 4);
    struct Case {
        std::string row;
        const char* says;
    };
    const Case cases[] = {
        {row("/missing.jpg"), "服务器答复 HTTP 404"},
        {row("/page.jpg"), "得到的不是图片：网页"},
        {"#gone:1:0:|", "本地图片文件无法读取"},
        // Refused before a byte of its 40 GB is decoded.
        {"#huge:1:0:|", "图片尺寸过大（100000×100000）"},
    };
    for (const Case& c : cases) {
        select(row_of(c.row));
        ASSERT_TRUE(wait_for([&] { return shows_text_with(c.says); }))
            << c.row << ": " << preview()->text().toStdString();
        EXPECT_FALSE(shows_picture()) << c.row;
    }
}

// A row left while its picture is still on its way, or still being decoded, for a row whose
// picture shows at once: the newest row's picture shows, and the row left behind shows its whole
// picture when it is selected again. A JPEG decode stopped halfway gives a picture whose rest is
// grey, which is neither shown nor kept.
TEST_F(PicturePreviewTest, TheNewestSelectionWinsOverAFetchOrDecodeStillOnItsWay) {
    server->script("/held.png", {[] {
                       test::ScriptedAnswer held = served(png_of(20, 20));
                       held.held = true;
                       return held;
                   }()});
    write_file(dir.filePath(QStringLiteral("shop/long.tbi")), long_detail_jpeg());
    ASSERT_EQ(list_with_local({"/held.png", "/small.png"}, {"long"}), 3);
    select(row_of(row("/small.png")));
    ASSERT_TRUE(wait_for([&] { return shows_picture(); }));
    const QSize box = preview()->picture_box();
    struct Case {
        const char* name;
        std::string row;
        QSize whole;
        QColor bottom;  // of the whole picture, near enough for JPEG
    };
    const Case cases[] = {
        {"a fetch", row("/held.png"), {20, 20}, Qt::darkGreen},
        {"a decode", "#long:1:0:|", QSize(790, 24000).scaled(box, Qt::KeepAspectRatio), Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(row_of(c.row));
        EXPECT_TRUE(shows_text_with("正在载入图片"));
        ASSERT_TRUE(wait_for([&] { return requests_for("/held.png") == 1; }));
        select(row_of(row("/small.png")));
        ASSERT_TRUE(wait_for([&] { return shows_picture(); }));
        EXPECT_EQ(picture_size(), QSize(40, 30));
    }
    server->release_held();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(row_of(c.row));
        ASSERT_TRUE(wait_for([&] { return shows_picture() && picture_size() == c.whole; }));
        const QImage shown = preview()->pixmap().toImage();
        const QColor bottom = shown.pixelColor(shown.width() / 2, shown.height() - 1);
        EXPECT_LT(std::max({std::abs(bottom.red() - c.bottom.red()),
                            std::abs(bottom.green() - c.bottom.green()),
                            std::abs(bottom.blue() - c.bottom.blue())}),
                  24)
            << bottom.name().toStdString();
    }
}

// Selections one after another, each fetch reaching a host that never answers, then a burst of
// them faster than any fetch: one worker fetches one picture at a time, the fetch of a row left
// behind is stopped (its connection closed) before the next one starts, and the newest row's
// picture is the one shown.
TEST_F(PicturePreviewTest, ManySelectionsInARowFetchOneAtATimeAndTheNewestWins) {
    const test::RawListener silent("", false);
    constexpr std::size_t kSilent = 6;
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < kSilent; ++i) {
        addresses.push_back(silent.url("/silent" + std::to_string(i) + ".png"));
    }
    ASSERT_EQ(list_addresses_with_local(addresses, {"tall"}), static_cast<int>(kSilent) + 1);
    for (std::size_t i = 0; i < kSilent; ++i) {
        select(row_of("'" + addresses[i]));
        ASSERT_TRUE(wait_for([&] { return silent.connections() > i; })) << i;
    }
    for (const std::string& address : addresses) {
        select(row_of("'" + address));
    }
    select(row_of("#tall:1:0:|"));
    ASSERT_TRUE(wait_for([&] { return shows_picture(); }));
    const QSize box = preview()->picture_box();
    EXPECT_EQ(picture_size(), QSize(box.height() / 4, box.height()));
    EXPECT_EQ(silent.most_open_at_once(), 1U);
    EXPECT_LE(silent.connections(), 2 * kSilent);
    const auto* loader = window.collect_page()->findChild<PreviewLoader*>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->findChildren<QThread*>().size(), 1);
}

TEST_F(PicturePreviewTest, ClosingTheWindowStopsAFetchOnItsWay) {
    server->script("/held.png", {[] {
                       test::ScriptedAnswer held = served(png_of(20, 20));
                       held.held = true;
                       return held;
                   }()});
    write_file(package_path(), package_with({"/held.png"}));
    auto closing = std::make_unique<MainWindow>(
        MainWindowServices{options, messages, chooser, skin, network, "/nonexistent/options.ini"});
    CollectPage* page = closing->collect_page();
    page->set_rule_patterns(testing::kRules);
    chooser.path = package_path();
    page->choose_package();
    QSignalSpy listed(page, &CollectPage::listingFinished);
    page->add_to_list();
    ASSERT_TRUE(listed.wait(10000));
    page->address_list()->select_only({{0, 0}});
    ASSERT_TRUE(wait_for([&] { return requests_for("/held.png") == 1; }));
    closing.reset();
    server->release_held();
}

// Beside the list, never over it: with the rows of a run that failed and one of them selected,
// every row shown keeps its address and its whole reason in sight at the window's own size.
TEST_F(PicturePreviewTest, ThePreviewSitsBesideTheListAndLeavesTheReasonsInSight) {
    std::vector<std::string> paths;
    for (int i = 0; i < 14; ++i) {
        paths.push_back("/gone" + std::to_string(i) + ".jpg");
        test::ScriptedAnswer gone;
        gone.status = 404;
        server->script(paths.back(), {gone});
    }
    ASSERT_EQ(list_with_local(paths, {}), 14);
    button("开始")->click();
    ASSERT_TRUE(wait_for_end());
    delete testing::top_level("completionWindow");
    ASSERT_EQ(list().row_count(), 14);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.navigate(2);
    select(0);
    ASSERT_TRUE(wait_for([&] { return shows_text_with("服务器答复 HTTP 404"); }));
    QCoreApplication::processEvents();

    const auto in_window = [&](const QWidget* widget) {
        return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    };
    const QWidget* rows = list().viewport();
    ASSERT_TRUE(preview()->isVisible());
    EXPECT_FALSE(in_window(preview()).intersects(in_window(rows)));
    EXPECT_TRUE(window.rect().contains(in_window(preview())));
    EXPECT_TRUE(window.rect().contains(in_window(rows)));
    const QHeaderView* header = list().header();
    EXPECT_LE(header->sectionPosition(1) + header->sectionSize(1), rows->width());
    const QString reason = list().model()->index(0, 1).data().toString();
    EXPECT_LE(list().fontMetrics().horizontalAdvance(reason), header->sectionSize(1) - 8);
    window.hide();
}

// The seller drags the line between the list and the preview; the next start opens the preview
// as wide as it was left, and the rest of the options file stays as it was.
TEST_F(PicturePreviewTest, ThePreviewKeepsTheWidthTheSellerGaveItForTheNextStart) {
    QDir(dir.path()).mkpath(QStringLiteral("options"));
    const QString options_path = QString::fromStdU16String(options_file().u16string());
    const std::string others = "[DL_PIC]\r\nfall=2\r\n\r\n[SETTINGS]\r\nlow_speed_time=40\r\n";
    write_file(options_path, others);
    // As the mouse does: the press on the line, the moves and the release where it stops, each
    // at its place on the screen, which the line leaves as it follows.
    const auto drag_line = [](QSplitter* splitter, int by) {
        QSplitterHandle* line = splitter->handle(1);
        const QPoint from = line->mapToGlobal(line->rect().center());
        const auto send = [line](QEvent::Type type, QPoint at, Qt::MouseButton button,
                                 Qt::MouseButtons held) {
            QMouseEvent event(type, line->mapFromGlobal(at), at, button, held, Qt::NoModifier);
            QApplication::sendEvent(line, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(by / 2, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(by, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(by, 0), Qt::LeftButton, Qt::NoButton);
    };

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.navigate(2);
    ASSERT_EQ(list_with_local({"/small.png"}, {}), 1);
    select(0);
    auto* splitter = control<QSplitter>(&window, "previewSplitter");
    ASSERT_NE(splitter, nullptr);
    const int first_width = preview()->width();
    const int list_width = list().width();
    drag_line(splitter, -60);
    const int kept = first_width + 60;
    EXPECT_EQ(preview()->width(), kept);
    EXPECT_EQ(list().width(), list_width - 60);
    const std::string kept_line = "preview_width=" + std::to_string(kept) + "\r\n";
    ASSERT_TRUE(wait_for([&] {
        return file_bytes(options_path).value_or("").find(kept_line) != std::string::npos;
    }));
    EXPECT_EQ(file_bytes(options_path),
              "[DL_PIC]\r\nfall=2\r\n\r\n[SETTINGS]\r\nlow_speed_time=40\r\n" + kept_line);
    window.hide();

    MainWindow next({options, messages, chooser, skin, network, options_file()});
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    next.navigate(2);
    CollectPage* page = next.collect_page();
    page->set_rule_patterns(testing::kRules);
    page->choose_package();
    QSignalSpy listed(page, &CollectPage::listingFinished);
    page->add_to_list();
    ASSERT_TRUE(listed.wait(10000));
    page->address_list()->select_only({{0, 0}});
    EXPECT_EQ(page->preview()->width(), kept);
    EXPECT_EQ(page->address_list()->width(), list_width - 60);
}

// A host that takes the request and never answers, or sends its answer a few bytes a second: the
// preview gives up within seconds of its own, while a run still waits as long as its limits say.
TEST_F(PicturePreviewTest, AHostThatDoesNotAnswerIsGivenUpWithinSeconds) {
    test::ScriptedAnswer silent = served(png_of(20, 20));
    silent.held = true;
    server->script("/silent.png", {silent});
    test::ScriptedAnswer trickling = served(png_of(20, 20));
    trickling.pieces = 30;
    trickling.piece_delay = std::chrono::seconds(1);
    server->script("/trickling.png", {trickling});
    ASSERT_EQ(list_with_local({"/silent.png", "/trickling.png"}, {}), 2);
    for (const char* path : {"/silent.png", "/trickling.png"}) {
        select(row_of(row(path)));
        EXPECT_TRUE(shows_text_with("正在载入图片")) << path;
        // Well within the preview's own limits; the run's would keep it loading for 45 s.
        EXPECT_TRUE(wait_for([&] { return shows_text_with("没有得到答复"); }, 20000))
            << path << ": " << preview()->text().toStdString();
    }
    server->release_held();
}

}  // namespace
}  // namespace picmove::ui
