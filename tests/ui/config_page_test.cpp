// The options page: loading options.ini at start-up, "保存配置" with its messages, and the live
// options that a run reads.

#include "ui/windows/config_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "base/text/encoding.h"
#include "config/moving_config.h"
#include "tests/ui/ui_test_support.h"
#include "ui/skin/skin.h"

namespace picmove::ui {
namespace {

using testing::control;
using testing::Message;

class ConfigPageTest : public ::testing::Test {
  protected:
    // The options folder is not there at first; a test that writes no options therefore starts
    // like a first run.
    std::filesystem::path file() const {
        return std::filesystem::path(
            dir.filePath(QStringLiteral("options/options.ini")).toStdU16String());
    }

    // Takes the bytes as they are to stand in the file, so text outside ASCII has to be converted
    // to GBK by the caller. Opening for writing empties an earlier file, which lets one test go
    // through several contents.
    void write_options(const std::string& gbk_content) {
        std::filesystem::create_directories(file().parent_path());
        QFile out(QString::fromStdU16String(file().u16string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(gbk_content.data(), static_cast<qint64>(gbk_content.size()));
    }

    // Building the page does not read the file; load is the second step, as at start-up. The page
    // works on the fixture's live options, where the tests then look for its effect.
    std::unique_ptr<ConfigPage> loaded_page() {
        auto page = std::make_unique<ConfigPage>(options, messages, file());
        page->load();
        return page;
    }

    // Works for check boxes and radio buttons alike, as both are abstract buttons.
    static bool ticked(const ConfigPage& page, const char* name) {
        return control<QAbstractButton>(&page, name)->isChecked();
    }

    QTemporaryDir dir;
    config::LiveOptions options;
    testing::RecordingMessages messages;
};

TEST_F(ConfigPageTest, FirstStartShowsTheDefaults) {
    const auto page = loaded_page();
    EXPECT_EQ(control<QComboBox>(page.get(), "组合框1")->currentText().toStdString(),
              "重新下载 仍失败删除");
    EXPECT_EQ(options.current().failure_policy, config::FailurePolicy::download_again);
    EXPECT_TRUE(ticked(*page, "单选框1"));
    for (const char* name : {"选择框1", "选择框3", "选择框4", "选择框5", "选择框6"}) {
        EXPECT_FALSE(ticked(*page, name)) << name;
    }
    // Uploading is not kept in the file: every start begins with it on.
    EXPECT_TRUE(ticked(*page, "选择框2"));
    EXPECT_TRUE(options.current().upload);
    EXPECT_TRUE(control<QLineEdit>(page.get(), "编辑框1")->text().isEmpty());
    EXPECT_TRUE(messages.shown.empty());
}

struct StoredCase {
    const char* name;
    std::string ini;
    int combo_index;
    // A plain number, so that 0 can stand for a fall value that is none of the known ones. The
    // policies 1, 2 and 3 belong to the combo box items 0, 1 and 2.
    int policy;
    const char* selected_radio;  // nullptr: none
    bool backup;
    bool main_image_links;
};

TEST_F(ConfigPageTest, LoadsWhatTheFileHolds) {
    // An unknown value and a missing one differ: fall=5 leaves item 2 showing but gives policy 0,
    // while a file without fall gives item 2 and policy 3. The last case also shows that section
    // and key names are read in either letter case.
    const std::vector<StoredCase> cases = {
        {"fall 5 keeps the definition's item and no policy", "[DL_PIC]\r\nfall=5\r\n", 2, 0,
         "单选框1", false, false},
        {"fall 1", "[DL_PIC]\r\nfall=1\r\n", 0, 1, "单选框1", false, false},
        {"GBK 真 ticks the backup", "[PR_INFO]\r\nbackups=" + base::utf8_to_gbk("真") + "\r\n", 2,
         3, "单选框1", true, false},
        {"qcl 7 selects no radio button", "[DL_PIC]\r\nqcl=7\r\nqztlj=1\r\n", 2, 3, nullptr, false,
         true},
        {"qcl 2", "[dl_pic]\r\nQCL=2\r\nfall=2\r\n", 1, 2, "单选框2", false, false},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New live options for each case, so that a value the file does not set cannot be left
        // over from the case before.
        config::LiveOptions fresh;
        write_options(c.ini);
        ConfigPage page(fresh, messages, file());
        page.load();
        EXPECT_EQ(control<QComboBox>(&page, "组合框1")->currentIndex(), c.combo_index);
        EXPECT_EQ(static_cast<int>(fresh.current().failure_policy), c.policy);
        // All three are checked, so a second ticked button would be noticed. The null test must
        // come first, because a string_view cannot be compared with a null pointer.
        for (const char* radio : {"单选框1", "单选框2", "单选框3"}) {
            EXPECT_EQ(ticked(page, radio),
                      c.selected_radio != nullptr && std::string_view(radio) == c.selected_radio)
                << radio;
        }
        EXPECT_EQ(ticked(page, "选择框1"), c.backup);
        EXPECT_EQ(fresh.current().backup, c.backup);
        EXPECT_EQ(ticked(page, "选择框4"), c.main_image_links);
        EXPECT_EQ(fresh.current().clear_main_image_links, c.main_image_links);
    }
}

TEST_F(ConfigPageTest, SavedOptionsComeBackAtTheNextStart) {
    {
        // The first page lives only in this block and is gone before the second one reads the
        // file.
        const auto page = loaded_page();
        control<QComboBox>(page.get(), "组合框1")->setCurrentIndex(0);
        // These boxes start unticked, so one click turns each of them on; the radio button in the
        // list selects the replacing of links. The upload box is left out, as it is not stored.
        for (const char* name :
             {"选择框1", "选择框3", "选择框4", "选择框5", "选择框6", "单选框3"}) {
            control<QAbstractButton>(page.get(), name)->click();
        }
        control<QLineEdit>(page.get(), "编辑框1")->setText(QStringLiteral("https://店.example/"));
        control<QPushButton>(page.get(), "按钮4")->click();
        EXPECT_EQ(messages.shown, (std::vector<Message>{{"提示", "已经保存！"}}));
        EXPECT_EQ(options.current().failure_policy, config::FailurePolicy::keep_address);
    }
    // A second set of live options, so that what is found in it can have come only from the file.
    config::LiveOptions next_start;
    ConfigPage page(next_start, messages, file());
    page.load();
    EXPECT_EQ(control<QComboBox>(&page, "组合框1")->currentIndex(), 0);
    for (const char* name : {"选择框1", "选择框3", "选择框4", "选择框5", "选择框6", "单选框3"}) {
        EXPECT_TRUE(ticked(page, name)) << name;
    }
    EXPECT_EQ(control<QLineEdit>(&page, "编辑框1")->text(), QStringLiteral("https://店.example/"));
    const config::MovingOptions live = next_start.current();
    EXPECT_EQ(live.failure_policy, config::FailurePolicy::keep_address);
    EXPECT_TRUE(live.backup && live.tmall536 && live.clear_main_image_links &&
                live.clear_alt_texts && live.delete_protected_pictures);
    EXPECT_EQ(live.links, config::LinkHandling::replace);
    // The box shows the link as text, while the live options hold it in GBK like the package it
    // goes into.
    EXPECT_EQ(live.replacement_link, base::utf8_to_gbk("https://店.example/"));
}

TEST_F(ConfigPageTest, SaveStopsWithTheTwoMessages) {
    const auto page = loaded_page();
    // An empty choice stops the save before anything is written, so not even the file appears.
    control<QComboBox>(page.get(), "组合框1")->setEditText(QString());
    control<QPushButton>(page.get(), "按钮4")->click();
    EXPECT_EQ(messages.shown, (std::vector<Message>{{"信息：", "请设置图片下载失败处理方式"}}));
    EXPECT_FALSE(std::filesystem::exists(file()));

    messages.shown.clear();
    // Everything is set but the link that the third radio button asks for, and its box is empty.
    control<QComboBox>(page.get(), "组合框1")->setCurrentIndex(1);
    control<QAbstractButton>(page.get(), "单选框3")->click();
    control<QAbstractButton>(page.get(), "选择框4")->click();
    control<QPushButton>(page.get(), "按钮4")->click();
    EXPECT_EQ(messages.shown, (std::vector<Message>{{"信息：", "请填写待替换链接！"}}));
    // The save had already written the policy and the link handling when it stopped at the missing
    // link. The ticked 选择框4 did not reach the file, so it must come after that check.
    const config::StoredOptions stored = config::load_moving_config(file());
    EXPECT_EQ(stored.failure_policy, config::FailurePolicy::delete_picture);
    EXPECT_EQ(stored.links, config::LinkHandling::replace);
    EXPECT_FALSE(stored.clear_main_image_links);
}

TEST_F(ConfigPageTest, UnsavedChangesReachTheLiveOptions) {
    const auto page = loaded_page();
    // No save is made here: a change in a control counts for the next run at once, and the button
    // only makes it last.
    control<QComboBox>(page.get(), "组合框1")->setCurrentIndex(0);
    EXPECT_EQ(options.current().failure_policy, config::FailurePolicy::keep_address);
    control<QAbstractButton>(page.get(), "选择框2")->click();
    EXPECT_FALSE(options.current().upload);
}

TEST_F(ConfigPageTest, AFailedWriteSaysSoAndWhere) {
    // A plain file stands where the options folder should be.
    QFile blocker(dir.filePath(QStringLiteral("options")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto page = loaded_page();
    control<QPushButton>(page.get(), "按钮4")->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "提示");
    // rfind from position 0 matches at the start alone, so the message has to begin with this
    // text.
    EXPECT_EQ(messages.shown[0].text.rfind("配置未能保存！", 0), 0u);
    // u8string gives char8_t, which cannot be compared with the message's plain bytes; the copy
    // below keeps each byte as it is.
    const std::u8string where = file().u8string();
    EXPECT_NE(messages.shown[0].text.find(std::string(where.begin(), where.end())),
              std::string::npos);
}

// The two dark red notes lie on the page like its other texts, with the skin on and after it has
// been turned.
TEST_F(ConfigPageTest, NotesShowThePageBehindThem) {
    ConfigPage page(options, messages, file());
    page.QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    Skin skin;
    const QByteArray skin_data = skin_resource();
    skin.attach_res(skin_data.constData(), static_cast<std::size_t>(skin_data.size()), nullptr, 0,
                    0, 0);
    for (const int hue : {0, 120}) {
        SCOPED_TRACE(hue);
        skin.adjust_hsv(hue, -14, 10);
        // Lets the repainting that the turned colours cause happen before the picture is taken.
        QCoreApplication::processEvents();
        auto* box = control<QWidget>(&page, "选择夹2");
        const QImage look = box->grab().toImage();
        for (const char* name : {"标签6", "标签3"}) {
            SCOPED_TRACE(name);
            // The geometry is relative to the note's parent and is used as a position in the
            // picture of box, so the notes have to lie directly on it.
            const QRect note = control<QWidget>(&page, name)->geometry();
            // The note's top row is clear of its text; the page shows just above it.
            EXPECT_EQ(look.pixelColor(note.left() + 2, note.top() + 1),
                      look.pixelColor(note.left() + 2, note.top() - 3));
        }
    }
}

// The long captions show whole and end well clear of the page's right border.
TEST_F(ConfigPageTest, LongCaptionsEndClearOfTheBorder) {
    ConfigPage page(options, messages, file());
    page.QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const auto* box = control<QWidget>(&page, "选择夹2");
    for (const char* name : {"选择框4", "选择框5"}) {
        SCOPED_TRACE(name);
        const auto* check_box = control<QWidget>(&page, name);
        // The size hint is the width the caption needs, so a larger hint would mean that the text
        // is cut off.
        EXPECT_LE(check_box->sizeHint().width(), check_box->width());
        // Measured to the end of the caption and not of the widget, which may be wider than its
        // text; 10 pixels must remain before the border.
        EXPECT_LE(check_box->x() + check_box->sizeHint().width(), box->width() - 10);
    }
}

}  // namespace
}  // namespace picmove::ui
