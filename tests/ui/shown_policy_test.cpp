// What becomes of the pictures a run from the window cannot download: what the combo box 组合框1
// shows when the run meets them, saved with "保存配置" or not. A combo box that shows no item, and
// an options file whose policy the seller has not confirmed, keep the addresses.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/run_window_test_base.h"
#include "ui/windows/config_page.h"

namespace picmove::ui {
namespace {

using testing::control;
using testing::wait_for;

// What the seller does with the combo box once the options are loaded.
using Gesture = void (*)(QComboBox&);

// With the arrow keys, as from the keyboard.
void pick_with_keys(QComboBox& combo, const char* item) {
    const int target = combo.findText(QString::fromUtf8(item));
    ASSERT_GE(target, 0) << item;
    for (int i = 0; i < combo.count() && combo.currentIndex() != target; ++i) {
        QTest::keyClick(&combo, combo.currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    ASSERT_EQ(combo.currentIndex(), target);
}

// Opens the drop-down list and takes the item it shows, which changes no text.
void pick_shown_item_again(QComboBox& combo) {
    combo.window()->show();
    combo.showPopup();
    ASSERT_TRUE(wait_for([&] { return combo.view()->isVisible(); }));
    QTest::keyClick(combo.view(), Qt::Key_Return);
    ASSERT_TRUE(wait_for([&] { return !combo.view()->isVisible(); }));
}

void clear_with_keys(QComboBox& combo) {
    QTest::keyClick(combo.lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(combo.lineEdit(), Qt::Key_Delete);
    ASSERT_TRUE(combo.currentText().isEmpty());
}

constexpr const char* kKept = " 张 描述图片 原图下载结果为空，已自动留在列表内";
constexpr const char* kDeleted = " 张 描述图片 原图下载结果为空 已经删除 ";
constexpr const char* kDownloadedAgain = " 张 描述图片 原图下载结果为空 正在重新下载 ";

struct ShownPolicyCase {
    const char* name;
    std::optional<std::string> fall;  // DL_PIC fall in the options file; nullopt: no file
    Gesture gesture;
    bool emptied;           // the failed addresses leave the package and the list
    const char* log_piece;  // once for each failed row
};

void PrintTo(const ShownPolicyCase& c, std::ostream* out) {
    *out << c.name;
}

class ShownPolicyTest : public testing::RunWindowTest,
                        public ::testing::WithParamInterface<ShownPolicyCase> {};

TEST_P(ShownPolicyTest, FailedPicturesGoAsTheComboBoxShows) {
    const ShownPolicyCase& c = GetParam();
    test::ScriptedAnswer not_found;
    not_found.status = 404;
    not_found.body = "404 Not Found";
    server->script("/gone.jpg", {not_found});
    if (c.fall) {
        std::filesystem::create_directories(options_file().parent_path());
        write_file(QString::fromStdU16String(options_file().u16string()),
                   "[DL_PIC]\r\nfall=" + *c.fall + "\r\n");
    }
    const QString options_path = QString::fromStdU16String(options_file().u16string());
    const std::optional<std::string> stored = file_bytes(options_path);
    window.config_page()->load();
    // Uploading is on at every start; this run stores the pictures beside the package.
    control<QAbstractButton>(&window, "选择框2")->click();
    c.gesture(*control<QComboBox>(&window, "组合框1"));
    ASSERT_EQ(list_package({"/a.jpg", "/missing.jpg", "/gone.jpg"}), 3);

    button("开始")->click();
    ASSERT_TRUE(wait_for_end());

    const std::string saved = package_on_disk();
    EXPECT_EQ(saved.find(server->url("/a.jpg")), std::string::npos);
    for (const char* path : {"/missing.jpg", "/gone.jpg"}) {
        EXPECT_EQ(saved.find(server->url(path)) == std::string::npos, c.emptied) << path;
    }
    const std::vector<std::string> failed_rows = {row("/missing.jpg"), row("/gone.jpg")};
    EXPECT_EQ(rows(), c.emptied ? std::vector<std::string>() : failed_rows);
    EXPECT_EQ(log_count(c.log_piece), 2) << log_text().toStdString();
    // Nothing was saved: the file is as it was.
    EXPECT_EQ(file_bytes(options_path), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Picks, ShownPolicyTest,
    ::testing::Values(
        ShownPolicyCase{"KeepPickedOverStoredDownloadAgain", "3",
                        [](QComboBox& combo) { pick_with_keys(combo, "保持不变"); }, false, kKept},
        ShownPolicyCase{"KeepPickedWithoutOptionsFile", std::nullopt,
                        [](QComboBox& combo) { pick_with_keys(combo, "保持不变"); }, false, kKept},
        ShownPolicyCase{"DeletePickedOverStoredKeep", "1",
                        [](QComboBox& combo) { pick_with_keys(combo, "删除图片"); }, true,
                        kDeleted},
        ShownPolicyCase{"StoredDownloadAgainUntouched", "3", [](QComboBox&) {}, true,
                        kDownloadedAgain},
        ShownPolicyCase{"UnknownStoredValueUntouched", "5", [](QComboBox&) {}, false, kKept},
        ShownPolicyCase{"UnknownStoredValueShownItemPicked", "5", pick_shown_item_again, true,
                        kDownloadedAgain},
        ShownPolicyCase{"ComboEmptiedOverStoredDelete", "2", clear_with_keys, false, kKept}),
    [](const ::testing::TestParamInfo<ShownPolicyCase>& param) { return param.param.name; });

}  // namespace
}  // namespace picmove::ui
