/*
 * These tests write options files byte by byte into a temporary folder, run the config code on
 * them, and compare both what it reads back and what it leaves on disk. The moving options go
 * through loading into StoredOptions and saving from ShownOptions, and the settings through range
 * checks that name each refused number. Later tests store a single setting under several kinds of
 * file trouble and choose the path of the options file itself. Many cases start from the defaults
 * of StoredOptions or Settings, so a changed default can change what they expect.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "config/moving_config.h"
#include "config/options_path.h"
#include "config/settings.h"
#include "support/system/file_kinds.h"
#include "support/system/file_size_limit.h"
#include "support/system/platform.h"
#include "support/test_folder.h"

namespace picmove::config {
namespace {

namespace fs = std::filesystem;

using test::TestFolder;

// Binary mode keeps "\r\n" as given on each system. The unnamed stream closes at the end of the
// statement, so the bytes are in the file before the next line of a test reads it. The parent
// folder must already stand, as the stream does not make one.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the bytes unconverted, so that line ends and GBK text can be compared exactly. A file that
// cannot be opened gives an empty string, not a failure.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Test sources are UTF-8 while the options file holds its Chinese values in GBK, so expected and
// written file text goes through here. Loaded values are compared as plain UTF-8.
std::string gbk(std::string_view utf8) {
    return base::utf8_to_gbk(utf8);
}

// One file content and the options it must give. The name is a sentence because it is what the
// trace of a failing case shows.
struct LoadCase {
    const char* name;
    std::string ini;
    StoredOptions expected;
};

// Starts from the default options and applies one change, so a case states only where it differs
// from an empty file. The parameter is a plain function pointer: a lambda that captures something
// does not convert to it.
StoredOptions with(void (*change)(StoredOptions&)) {
    StoredOptions options;
    change(options);
    return options;
}

TEST(MovingConfigLoad, ReadsEveryKeyAsTheOptionsPageShowsIt) {
    // A key with an unknown number does not simply fall back to the default: fall=5 gives no
    // policy at all, and qcl=7 gives LinkHandling::none, a state of its own beside keep. For
    // backups the test is the other way round: anything but 假 ticks, so "yes" does too.
    const std::vector<LoadCase> cases = {
        {"no file content gives the first-start defaults", "", StoredOptions{}},
        {"fall 1 keeps the address", "[DL_PIC]\r\nfall=1\r\n",
         with([](StoredOptions& o) { o.failure_policy = FailurePolicy::keep_address; })},
        {"fall 2 deletes the picture", "[DL_PIC]\r\nfall=2\r\n",
         with([](StoredOptions& o) { o.failure_policy = FailurePolicy::delete_picture; })},
        {"an unknown fall leaves the combo box and the policy alone", "[DL_PIC]\r\nfall=5\r\n",
         with([](StoredOptions& o) { o.failure_policy = std::nullopt; })},
        {"backups 真 in GBK ticks the backup", "[PR_INFO]\r\nbackups=" + gbk("真") + "\r\n",
         with([](StoredOptions& o) { o.backup = true; })},
        {"backups 假 leaves it unticked", "[PR_INFO]\r\nbackups=" + gbk("假") + "\r\n",
         StoredOptions{}},
        {"any other backups value ticks", "[PR_INFO]\r\nbackups=yes\r\n",
         with([](StoredOptions& o) { o.backup = true; })},
        {"qcl 2 removes links", "[DL_PIC]\r\nqcl=2\r\n",
         with([](StoredOptions& o) { o.links = LinkHandling::remove; })},
        {"qcl 3 replaces links", "[DL_PIC]\r\nqcl=3\r\nqcllr=" + gbk("http://店.example/") + "\r\n",
         with([](StoredOptions& o) {
             o.links = LinkHandling::replace;
             o.replacement_link = "http://店.example/";
         })},
        {"an unknown qcl selects no radio button", "[DL_PIC]\r\nqcl=7\r\n",
         with([](StoredOptions& o) { o.links = LinkHandling::none; })},
        {"switches tick on 1 only, names without letter case",
         "[dl_pic]\r\nQZTLJ=1\r\nqalt=1\r\nqchd=true\r\ntmsj=1\r\n", with([](StoredOptions& o) {
             // Section "dl_pic" and key "QZTLJ" match in spite of their letter case. qchd=true is
             // missing from this list because only the value 1 ticks a switch, so
             // delete_protected_pictures keeps its default.
             o.clear_main_image_links = true;
             o.clear_alt_texts = true;
             o.tmall536 = true;
         })},
    };
    TestFolder dir;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path; each write replaces the whole file, so nothing of an earlier
        // case is left in it.
        const fs::path file = dir.path() / "options.ini";
        write_file(file, c.ini);
        const StoredOptions loaded = load_moving_config(file);
        // Compared field by field, so that a failure names the option. A new field of
        // StoredOptions needs its own line here, or no case checks it.
        EXPECT_EQ(loaded.failure_policy, c.expected.failure_policy);
        EXPECT_EQ(loaded.backup, c.expected.backup);
        EXPECT_EQ(loaded.links, c.expected.links);
        EXPECT_EQ(loaded.replacement_link, c.expected.replacement_link);
        EXPECT_EQ(loaded.clear_main_image_links, c.expected.clear_main_image_links);
        EXPECT_EQ(loaded.clear_alt_texts, c.expected.clear_alt_texts);
        EXPECT_EQ(loaded.delete_protected_pictures, c.expected.delete_protected_pictures);
        EXPECT_EQ(loaded.tmall536, c.expected.tmall536);
    }
}

// The folder is missing as well as the file, and loading still answers with defaults. The default
// policy here is download_again, which differs from the no-policy answer that an unknown fall
// gives.
TEST(MovingConfigLoad, MissingFileGivesDefaults) {
    TestFolder dir;
    const StoredOptions loaded = load_moving_config(dir.path() / "nowhere" / "options.ini");
    EXPECT_EQ(loaded.failure_policy, FailurePolicy::download_again);
    EXPECT_FALSE(loaded.backup);
    EXPECT_EQ(loaded.links, LinkHandling::keep);
}

// The failure policy travels as the text shown in the combo box, not as an enum value: saving has
// to map 删除图片 to delete_picture. The link holds Chinese characters so that its conversion to GBK
// and back is exercised.
ShownOptions all_ticked() {
    ShownOptions shown;
    shown.failure_text = "删除图片";
    shown.backup = true;
    shown.links = LinkHandling::replace;
    shown.replacement_link = "http://我的店.example/";
    shown.clear_main_image_links = true;
    shown.clear_alt_texts = true;
    shown.delete_protected_pictures = true;
    shown.tmall536 = true;
    return shown;
}

TEST(MovingConfigSave, WrittenFileLoadsBackAndKeepsOtherContent) {
    TestFolder dir;
    const fs::path file = dir.path() / "options" / "options.ini";
    fs::create_directories(file.parent_path());
    // The file starts with fall=1, so reading delete_picture back later proves that the old value
    // was replaced. The comment line and the [OTHER] section stand for content that saving does
    // not own and must leave alone.
    write_file(file,
               "; seller's note\r\n[OTHER]\r\nkey=" + gbk("值") + "\r\n\r\n[DL_PIC]\r\nfall=1\r\n");

    const SaveResult result = save_moving_config(file, all_ticked());
    EXPECT_EQ(result.stop, SaveStop::saved);
    EXPECT_EQ(result.failure_policy, FailurePolicy::delete_picture);
    EXPECT_TRUE(result.written) << (result.written ? "" : result.written.reason());

    const std::string bytes = read_file(file);
    // rfind with position 0 can match only at the start, so this checks that the file still begins
    // with these exact bytes, the GBK value included.
    EXPECT_EQ(bytes.rfind("; seller's note\r\n[OTHER]\r\nkey=" + gbk("值") + "\r\n", 0), 0u);
    // Looks at the bytes because loading alone would not prove the word: any backups value other
    // than 假 loads as ticked.
    EXPECT_NE(bytes.find("backups=" + gbk("真") + "\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("qcllr=" + gbk("http://我的店.example/")), std::string::npos);

    const StoredOptions loaded = load_moving_config(file);
    EXPECT_EQ(loaded.failure_policy, FailurePolicy::delete_picture);
    EXPECT_TRUE(loaded.backup);
    EXPECT_EQ(loaded.links, LinkHandling::replace);
    EXPECT_EQ(loaded.replacement_link, "http://我的店.example/");
    EXPECT_TRUE(loaded.clear_main_image_links && loaded.clear_alt_texts &&
                loaded.delete_protected_pictures && loaded.tmall536);
}

// Unlike the test before, nothing makes the "options" folder here, so the save has to create it
// before it can write.
TEST(MovingConfigSave, CreatesTheMissingOptionsFolder) {
    TestFolder dir;
    const fs::path file = dir.path() / "options" / "options.ini";
    ShownOptions shown;
    shown.failure_text = "保持不变";
    const SaveResult result = save_moving_config(file, shown);
    EXPECT_TRUE(result.written) << (result.written ? "" : result.written.reason());
    EXPECT_EQ(load_moving_config(file).failure_policy, FailurePolicy::keep_address);
}

// Every other option is set, so the empty text alone is what stops the save. It stops before any
// write, which is why the file does not even come into being.
TEST(MovingConfigSave, EmptyComboBoxWritesNothing) {
    TestFolder dir;
    const fs::path file = dir.path() / "options.ini";
    ShownOptions shown = all_ticked();
    shown.failure_text.clear();
    const SaveResult result = save_moving_config(file, shown);
    EXPECT_EQ(result.stop, SaveStop::no_failure_policy);
    EXPECT_FALSE(result.failure_policy);
    EXPECT_FALSE(fs::exists(file));
}

// Saving goes in steps, and this pins where it stops. The policy, the backup and qcl are already
// stored when the missing link ends the save; qcllr and the four switches after it keep what the
// file had.
TEST(MovingConfigSave, ReplacementWithoutLinkStopsAfterQcl) {
    TestFolder dir;
    const fs::path file = dir.path() / "options.ini";
    write_file(file, "[DL_PIC]\r\nqztlj=1\r\nqalt=1\r\nqchd=1\r\ntmsj=1\r\nqcllr=old\r\n");
    ShownOptions shown;
    shown.failure_text = "保持不变";
    shown.backup = true;
    // No radio button selected is stored as replace, as the reloaded options show, and replacing
    // needs a link. shown gives none, so the save ends with no_replacement_link.
    shown.links = LinkHandling::none;
    const SaveResult result = save_moving_config(file, shown);
    EXPECT_EQ(result.stop, SaveStop::no_replacement_link);
    EXPECT_EQ(result.failure_policy, FailurePolicy::keep_address);

    const StoredOptions loaded = load_moving_config(file);
    EXPECT_EQ(loaded.failure_policy, FailurePolicy::keep_address);
    EXPECT_TRUE(loaded.backup);
    EXPECT_EQ(loaded.links, LinkHandling::replace);
    // The old link and the ticked switches come from the file written at the start, which shows
    // that the stopped save did not clear them.
    EXPECT_EQ(loaded.replacement_link, "old");
    EXPECT_TRUE(loaded.clear_main_image_links && loaded.clear_alt_texts &&
                loaded.delete_protected_pictures && loaded.tmall536);
}

// Text that is none of the combo box's entries is no error: the save runs to its end, reports no
// policy and leaves fall=2 in the file. A caller therefore has to look at failure_policy as well
// as at stop.
TEST(MovingConfigSave, TypedComboTextWritesNoFallAndNamesNoPolicy) {
    TestFolder dir;
    const fs::path file = dir.path() / "options.ini";
    write_file(file, "[DL_PIC]\r\nfall=2\r\n");
    ShownOptions shown;
    shown.failure_text = "随便";
    const SaveResult result = save_moving_config(file, shown);
    EXPECT_EQ(result.stop, SaveStop::saved);
    EXPECT_FALSE(result.failure_policy);
    EXPECT_EQ(load_moving_config(file).failure_policy, FailurePolicy::delete_picture);
}

TEST(MovingConfigSave, WriteThatFailsSaysSo) {
    TestFolder dir;
    // A plain file where the options folder should be: the folder cannot be made.
    write_file(dir.path() / "options", "not a folder");
    ShownOptions shown;
    shown.failure_text = "保持不变";
    const SaveResult result = save_moving_config(dir.path() / "options" / "options.ini", shown);
    // An assertion that ends the test, since the reason is asked for only of a write that failed.
    ASSERT_FALSE(result.written);
    EXPECT_FALSE(result.written.reason().empty());
}

// An options file that exists but cannot be read is not written over: its other lines would be
// lost.
TEST(MovingConfigSave, AnUnreadableFileIsNotWrittenOver) {
    TestFolder dir;
    const fs::path file = dir.path() / "options.ini";
    // A folder in the file's place exists but cannot be read as a file, and unlike a permission
    // this holds for root too. The file inside shows afterwards that the folder was neither
    // emptied nor replaced.
    fs::create_directory(file);
    write_file(file / "inside", "kept");
    ShownOptions shown;
    shown.failure_text = "保持不变";
    const SaveResult result = save_moving_config(file, shown);
    ASSERT_FALSE(result.written);
    EXPECT_FALSE(result.written.reason().empty());
    EXPECT_EQ(read_file(file / "inside"), "kept");
    // Loading does not report the trouble; it gives the same defaults as for a missing file.
    EXPECT_EQ(load_moving_config(file).failure_policy, FailurePolicy::download_again);
}

// The window tells the seller when an options file it found gave nothing; a file of settings alone,
// as the first start writes, or an empty one is not worth a word.
TEST(OptionsFile, YieldsNothingWhenUnreadableOrWithoutSections) {
    TestFolder dir;
    const fs::path file = dir.path() / "options.ini";
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nothing: a folder in the file's place
        bool yields_nothing;
    };
    // A file yields nothing when it has content in which no section is found: the garbage holds
    // "fall=1" but no section before it. UTF-16 is read only with its mark; without it the zero
    // bytes between the letters keep [DL_PIC] from being recognised.
    const Case cases[] = {
        {"empty", "", false},
        {"settings only", "[SETTINGS]\r\nclient_id=0123456789abcdef\r\n", false},
        {"UTF-16 with its mark", "\xFF\xFE" + base::utf8_to_utf16le("[DL_PIC]\r\nfall=1\r\n"),
         false},
        {"UTF-16 without its mark", base::utf8_to_utf16le("[DL_PIC]\r\nfall=1\r\n"), true},
        {"garbage", "\x89PNG\r\n\x1A\nfall=1", true},
        {"a folder", std::nullopt, true},
    };
    // Must come before the loop, while nothing stands at the path yet.
    EXPECT_FALSE(options_file_yields_nothing(file)) << "missing";
    for (const Case& c : cases) {
        // The case before may have left a file or a folder here; remove_all takes either, and is
        // no error when there is nothing.
        fs::remove_all(file);
        if (c.bytes) {
            write_file(file, *c.bytes);
        } else {
            fs::create_directory(file);
        }
        EXPECT_EQ(options_file_yields_nothing(file), c.yields_nothing) << c.name;
    }
}

// Loading is not a pure read: when the file has no client_id, one is made and stored, so that the
// second load finds the same one. The section is written in small letters and is still found, and
// a key the file does not name, such as manager_host, keeps its default.
TEST(Settings, DefaultsOverridesAndAClientIdStoredOnce) {
    TestFolder dir;
    const fs::path file = dir.path() / "options.ini";
    write_file(file,
               "[settings]\r\nlogin_host=127.0.0.1:8080\r\nservice=http://127.0.0.1:9/move\r\n");
    const Settings first = load_settings(file).settings;
    EXPECT_EQ(first.login_host, "127.0.0.1:8080");
    EXPECT_EQ(first.service_base, "http://127.0.0.1:9/move");
    EXPECT_EQ(first.manager_host, Settings().manager_host);
    // The id is 16 hexadecimal digits in small letters; the size is asserted first because an
    // empty id would pass the check of its characters.
    ASSERT_EQ(first.client_id.size(), 16u);
    EXPECT_EQ(first.client_id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(load_settings(file).settings.client_id, first.client_id);
}

TEST(Settings, LimitsAreWholeNumbersAboveZero) {
    struct Case {
        const char* value;
        std::uint64_t expected;
    };
    // The default also marks a refused value in the table. The accepted numbers must therefore
    // differ from it and lie in the ranges of both keys set below: 3000 is above the least picture
    // size of 1024 and below the longest low_speed_time of 3600.
    const std::uint64_t fallback = Settings().max_picture_size;
    // Spaces around a number are dropped, but a unit after it refuses the whole value. The last
    // one has twenty digits and is larger than 64 bits can hold, so it must be refused, not
    // wrapped round or cut to the largest number.
    const Case cases[] = {{"3000", 3000},
                          {" 2048 ", 2048},
                          {"0", fallback},
                          {"-5", fallback},
                          {"12kb", fallback},
                          {"", fallback},
                          {"99999999999999999999", fallback}};
    for (const Case& c : cases) {
        IniFile ini;
        ini.set_value("SETTINGS", "max_picture_size", c.value);
        ini.set_value("SETTINGS", "low_speed_time", c.value);
        const Settings settings = read_settings(ini);
        EXPECT_EQ(settings.max_picture_size, c.expected) << c.value;
        // A refused value falls back to each key's own default, which for low_speed_time is 30,
        // not the picture size held in fallback.
        EXPECT_EQ(settings.low_speed_time, c.expected == fallback ? 30u : c.expected) << c.value;
    }
    EXPECT_EQ(Settings().max_picture_size, 50u * 1024 * 1024);
    EXPECT_EQ(Settings().low_speed_limit, 1024u);
}

// Each number has its range, bounds included; a value outside it or not a whole number keeps
// the default and is named with its key, the range and the default, so that the window can log
// it and picmove-cli refuse it.
TEST(Settings, NumbersOutsideTheirRangesKeepTheirDefaultsAndAreNamed) {
    struct Case {
        const char* key;
        const char* value;
        // A pointer to the member of Settings that the key fills, so that one loop can read both
        // the value taken and the default of any number setting. This needs them all to be of type
        // std::uint64_t.
        std::uint64_t Settings::*member;
        std::optional<std::uint64_t> taken;  // nullopt: a problem, the default stays
    };
    // Most pairs sit on a bound and one step past it: 86400 is taken for max_picture_time and
    // 86401 refused. 18446744073709551615 is the largest 64-bit number, so it can be read as a
    // number and must still fail on the range.
    const Case cases[] = {
        {"max_picture_size", "1024", &Settings::max_picture_size, 1024},
        {"max_picture_size", "1073741824", &Settings::max_picture_size, 1073741824},
        {"max_picture_size", "1023", &Settings::max_picture_size, std::nullopt},
        {"max_picture_size", "1073741825", &Settings::max_picture_size, std::nullopt},
        {"max_picture_size", "18446744073709551615", &Settings::max_picture_size, std::nullopt},
        {"low_speed_limit", "1", &Settings::low_speed_limit, 1},
        {"low_speed_limit", "10485760", &Settings::low_speed_limit, 10485760},
        {"low_speed_limit", "10485761", &Settings::low_speed_limit, std::nullopt},
        {"low_speed_limit", "0", &Settings::low_speed_limit, std::nullopt},
        {"low_speed_time", "3600", &Settings::low_speed_time, 3600},
        {"low_speed_time", "3601", &Settings::low_speed_time, std::nullopt},
        {"max_picture_time", "10", &Settings::max_picture_time, 10},
        {"max_picture_time", "86400", &Settings::max_picture_time, 86400},
        {"max_picture_time", "9", &Settings::max_picture_time, std::nullopt},
        {"max_picture_time", "86401", &Settings::max_picture_time, std::nullopt},
        {"max_picture_time", "5min", &Settings::max_picture_time, std::nullopt},
        {"max_picture_time", "", &Settings::max_picture_time, std::nullopt},
        {"reuse_uploads", "0", &Settings::reuse_uploads, 0},
        {"reuse_uploads", "2", &Settings::reuse_uploads, std::nullopt},
    };
    EXPECT_EQ(Settings().max_picture_time, 300u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        IniFile ini;
        ini.set_value("SETTINGS", c.key, c.value);
        const SettingsReading reading = read_checked_settings(ini);
        const std::uint64_t fallback = Settings().*c.member;
        EXPECT_EQ(reading.settings.*c.member, c.taken.value_or(fallback));
        if (c.taken) {
            EXPECT_TRUE(reading.problems.empty());
            continue;
        }
        // Asserted, because front() of an empty list is undefined.
        ASSERT_EQ(reading.problems.size(), 1u);
        const SettingProblem& problem = reading.problems.front();
        EXPECT_EQ(problem.key, c.key);
        EXPECT_EQ(problem.value, c.value);
        EXPECT_EQ(problem.fallback, fallback);
        // read_settings gives the same fallback but no list of problems, so only a caller of
        // read_checked_settings can tell a refused value from one never set.
        EXPECT_EQ(read_settings(ini).*c.member, fallback);
    }

    // Two refused numbers beside a good one: the good one still takes effect, and each refused one
    // gets its own problem, in the order checked below.
    IniFile ini;
    ini.set_value("SETTINGS", "low_speed_limit", "99999999");
    ini.set_value("SETTINGS", "max_picture_time", gbk("五分钟"));
    ini.set_value("SETTINGS", "low_speed_time", "45");
    const SettingsReading reading = read_checked_settings(ini);
    EXPECT_EQ(reading.settings.low_speed_time, 45u);
    ASSERT_EQ(reading.problems.size(), 2u);
    // The message has two forms: a number outside its range, and a value that is no number. The
    // second value was stored in GBK and must appear here as readable UTF-8.
    EXPECT_EQ(problem_text(reading.problems[0]),
              "设置 low_speed_limit=99999999 超出范围 1–10485760");
    EXPECT_EQ(problem_text(reading.problems[1]),
              "设置 max_picture_time=五分钟 不是数字（范围 10–86400）");

    // The same check through a real file, so that load_settings is known to pass the problems on
    // and not just the settings.
    TestFolder dir;
    const fs::path file = dir.path() / "options.ini";
    write_file(file, "[SETTINGS]\r\nmax_picture_size=0\r\n");
    const SettingsReading loaded = load_settings(file);
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(problem_text(loaded.problems[0]), "设置 max_picture_size=0 超出范围 1024–1073741824");
    EXPECT_EQ(loaded.settings.max_picture_size, 50u * 1024 * 1024);
}

// A value the window keeps in SETTINGS for itself: taken only as a whole number in its range.
TEST(Settings, AWindowsNumberIsTakenOnlyInItsRange) {
    // Both bounds, 120 and 320, are taken and their neighbours 119 and 321 are not. "2O0" has a
    // letter O in the middle, and the last pair stands for a key that is absent, which is
    // different from one with an empty value.
    const std::pair<std::optional<std::string>, std::optional<std::uint64_t>> cases[] = {
        {"120", 120},           {" 320 ", 320},
        {"119", std::nullopt},  {"321", std::nullopt},
        {"", std::nullopt},     {"2O0", std::nullopt},
        {"-200", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& [stored, taken] : cases) {
        IniFile ini;
        if (stored) {
            ini.set_value("SETTINGS", kPreviewWidthKey, *stored);
        }
        EXPECT_EQ(number_setting(ini, kPreviewWidthKey, 120, 320), taken)
            << stored.value_or("none");
    }
}

// Storing one setting keeps every other line of the file, the moving options and comments
// included, and a link leading to it; a file that cannot be read, a read-only file or a full disk
// leave the file as it was.
TEST(Settings, StoringOneSettingKeepsTheRestOfTheFile) {
    // [SETTINGS] is the last section here, so a new key lands at the very end of the file and the
    // expected result is simply this text with one line added.
    const std::string others =
        "; picmove\r\n[DL_PIC]\r\nfall=2\r\n\r\n[SETTINGS]\r\nlow_speed_time=40\r\n";
    enum class Trouble { none, read_only, unreadable, full_disk, link };
    struct Case {
        const char* name;
        std::optional<std::string> before;  // nullopt: no file, nor its folder
        Trouble trouble;
        std::optional<std::string> after;  // nullopt: the store fails and the file stays
    };
    // A key already present is changed on its own line, so "service=" after it keeps its place.
    // The full-disk case carries 3000 extra bytes to make its file larger than the limit set for
    // it below.
    const Case cases[] = {
        {"no file yet", std::nullopt, Trouble::none, "[SETTINGS]\r\npreview_width=200\r\n"},
        {"other options", others, Trouble::none, others + "preview_width=200\r\n"},
        {"stored before", "[SETTINGS]\r\npreview_width=150\r\nservice=\r\n", Trouble::none,
         "[SETTINGS]\r\npreview_width=200\r\nservice=\r\n"},
        {"through a link", others, Trouble::link, others + "preview_width=200\r\n"},
        {"read-only", others, Trouble::read_only, std::nullopt},
        {"full disk", others + "; " + std::string(3000, 'o') + "\r\n", Trouble::full_disk,
         std::nullopt},
        {"unreadable", std::nullopt, Trouble::unreadable, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some systems cannot make a link or limit a file's size; such a case is passed over
        // there, while the rest still run.
        if (test::case_cannot_hold(c.name, {.link = c.trouble == Trouble::link,
                                            .full_disk = c.trouble == Trouble::full_disk})) {
            continue;
        }
        TestFolder dir;
        const fs::path file = dir.path() / "options" / "options.ini";
        // With a link the bytes live in real.ini, outside the options folder, and file is only the
        // link to it. In the other cases both names mean the same path.
        const fs::path real = c.trouble == Trouble::link ? dir.path() / "real.ini" : file;
        fs::create_directories(file.parent_path());
        if (c.before) {
            write_file(real, *c.before);
        }
        if (c.trouble == Trouble::link) {
            test::make_symlink(real, file);
        }
        if (c.trouble == Trouble::read_only) {
            // Comes after the write above, which would otherwise fail on the read-only file.
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        }
        if (c.trouble == Trouble::unreadable) {
            fs::create_directories(file);
        }
        Result<> stored;
        {
            // The limit holds for the store alone: it ends with this block, before the file is
            // read back and checked.
            std::optional<test::FileSizeLimit> full;
            if (c.trouble == Trouble::full_disk) {
                full.emplace(1000);
            }
            stored = store_setting(file, kPreviewWidthKey, "200");
        }
        EXPECT_EQ(stored.ok(), c.after.has_value());
        // This case has no earlier bytes to compare; what must survive is the empty folder
        // standing in the file's place.
        if (c.trouble == Trouble::unreadable) {
            EXPECT_TRUE(fs::is_directory(file));
            EXPECT_TRUE(fs::is_empty(file));
            continue;
        }
        EXPECT_EQ(read_file(real), c.after.value_or(*c.before));
        // A store that replaced the path itself would turn the link into a plain file and leave
        // real.ini with the old value.
        EXPECT_EQ(test::is_link(file), c.trouble == Trouble::link);
        // The options file, or the link to it, must be the only entry left in its folder, so a
        // helper file that a store leaves behind fails here, also after a store that failed.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
    }
}

// Only the three policies count as named: an empty or unknown fall would leave a run with the
// default policy, which empties failing addresses.
TEST(MovingConfig, OnlyTheThreePoliciesNameAFailurePolicy) {
    // The value is compared as text once the spaces around it are gone: " 2 " names a policy,
    // while "03" does not although it equals 3 as a number.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"1", true},  {"2", true},  {"3", true},   {" 2 ", true}, {"", false},
        {"0", false}, {"4", false}, {"03", false}, {"1x", false}, {std::nullopt, false},
    };
    for (const auto& [fall, named] : cases) {
        IniFile ini;
        // Gives the section another key, so that the absent case tests a missing fall and not a
        // missing section.
        ini.set_value("DL_PIC", "qcl", "1");
        if (fall) {
            ini.set_value("DL_PIC", "fall", *fall);
        }
        EXPECT_EQ(names_failure_policy(ini), named) << fall.value_or("(absent)");
    }
}

// A path of the system's own form that names the same file wherever the program runs.
const fs::path kGivenOptions = test::by_platform<fs::path>("/x/o.ini", "C:\\x\\o.ini");

TEST(OptionsPath, GivenPathWinsThenProgramFolderThenUserFolder) {
    TestFolder dir;
    EXPECT_EQ(options_file_path(dir.path(), kGivenOptions), kGivenOptions);
    // The program's folder exists, so the options belong beside the program, although the
    // "options" folder itself has not been made yet.
    EXPECT_EQ(options_file_path(dir.path(), std::nullopt), dir.path() / "options" / "options.ini");
    // Points the user's folder into the test's own folder for the rest of the test. The program
    // folder "missing" does not exist, so the choice falls through to it.
    const test::ScopedVariable config_home(
        test::by_platform<const char*>("XDG_CONFIG_HOME", "APPDATA"), base::utf8_of(dir.path()));
    EXPECT_EQ(options_file_path(dir.path() / "missing", std::nullopt),
              dir.path() / "picmove" / "options.ini");
}

// Installed under a prefix, the program keeps its options in the user's folder even where it
// could write beside itself (as root); a folder merely called "bin" is no install prefix.
TEST(OptionsPath, AnInstalledProgramKeepsItsOptionsInTheUserFolder) {
    PICMOVE_SKIP_ON_WINDOWS(
        "an install prefix with share/metainfo, HOME and XDG_CONFIG_HOME are "
        "the Linux program's; the Windows user's folder is the system's known "
        "folder, which no variable points elsewhere for a test");
    struct Case {
        const char* name;
        bool metainfo;
        const char* program_folder;
        bool options_folder;
        bool user_folder;
    };
    // It takes both signs to count as installed: the metainfo file under the prefix and a program
    // folder named "bin" directly below it. The last two cases each lack one of them. An options
    // folder made by hand beside an installed program does not win it back.
    const Case cases[] = {
        {"installed", true, "bin", false, true},
        {"installed, its options folder made by hand", true, "bin", true, true},
        {"a copy in some bin folder", false, "bin", false, false},
        {"the build folder", true, "src/app", false, false},
    };
    for (const Case& c : cases) {
        TestFolder prefix;
        const fs::path program_dir = prefix.path() / c.program_folder;
        fs::create_directories(program_dir);
        if (c.metainfo) {
            fs::create_directories(prefix.path() / "share" / "metainfo");
            std::ofstream(prefix.path() / "share" / "metainfo" / "org.picmove.Picmove.metainfo.xml")
                << "<component/>";
        }
        if (c.options_folder) {
            fs::create_directories(program_dir / "options");
        }
        // Held in an optional so that it can be ended below, before the variable is taken away
        // altogether.
        std::optional<test::ScopedVariable> config_home;
        config_home.emplace("XDG_CONFIG_HOME", base::utf8_of(prefix.path() / "config"));
        const fs::path expected = c.user_folder
                                      ? prefix.path() / "config" / "picmove" / "options.ini"
                                      : program_dir / "options" / "options.ini";
        EXPECT_EQ(options_file_path(program_dir, std::nullopt), expected) << c.name;
        // A path given by the caller comes first even for an installed program.
        EXPECT_EQ(options_file_path(program_dir, kGivenOptions), kGivenOptions) << c.name;
        EXPECT_EQ(installed_program(program_dir), c.user_folder) << c.name;
        config_home.reset();
        const test::ScopedVariable no_config_home("XDG_CONFIG_HOME", std::nullopt);
        const test::ScopedVariable no_home("HOME", std::nullopt);
        // With neither variable set, an installed program has no user folder to name and the
        // answer is an empty path, which callers must expect. A program that is not installed
        // still gets the path beside itself.
        EXPECT_EQ(options_file_path(program_dir, std::nullopt).empty(), c.user_folder) << c.name;
    }
}

}  // namespace
}  // namespace picmove::config
