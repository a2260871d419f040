/*
 * Checks that storing a picture beside a package leaves either the whole picture or what was there
 * before, and that the package text changes only when its picture was stored. The fixture makes a
 * package place in a fresh folder and lists its picture folder, so a stray temporary file shows up
 * as an extra name. A full disk is imitated by a FileSizeLimit that lives just as long as the call
 * under test; the checks after it run without the limit.
 */
#include "engine/run/local_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text/path_text.h"
#include "engine/run_test_support.h"
#include "support/system/file_kinds.h"
#include "support/system/file_size_limit.h"
#include "support/test_folder.h"

namespace picmove::engine {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using testing::read_file;
using testing::write_file;

// The limit given to FileSizeLimit: pictures of about 100 bytes fit below it, those of kRoom +
// 1000 do not.
constexpr std::uint64_t kRoom = 4096;

class LocalStoreTest : public ::testing::Test {
  protected:
    LocalStoreTest() {
        place_.file = folder_.path() / "items.csv";
        place_.directory = folder_.path().string() + "/";
        place_.base_name = "items";
        create_picture_folder(place_);
    }

    fs::path stored(const std::string& name) const { return picture_folder(place_) / name; }
    // The names are sorted because a directory iterator gives them in no fixed order. The picture
    // folder must exist, or the iterator throws.
    std::vector<std::string> pictures() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(picture_folder(place_))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TestFolder folder_;
    package::PackagePlace place_;
};

// A write that fails takes away only what it wrote: a picture already there stays whole.
TEST_F(LocalStoreTest, WritingAPictureReplacesItWholeOrNotAtAll) {
    const std::string small(100, 's');
    const std::string large(kRoom + 1000, 'l');
    struct Case {
        const char* name;
        const std::string* before;  // nothing there when null
        // A reference to one of the two strings above, which must outlive the cases.
        const std::string& bytes;
        bool disk_full;
        const std::string* after;  // nothing there when null
    };
    const std::vector<Case> cases = {
        {"new", nullptr, small, false, &small},
        {"replacing", &small, large, false, &large},
        {"new on a full disk", nullptr, large, true, nullptr},
        {"replacing on a full disk", &small, large, true, &small},
    };
    for (const auto& c : cases) {
        if (test::case_cannot_hold(c.name, {.full_disk = c.disk_full})) {
            continue;
        }
        // Each case starts from an empty picture folder, or the picture of the case before would
        // count as already there.
        fs::remove_all(picture_folder(place_));
        create_picture_folder(place_);
        if (c.before != nullptr) {
            write_file(stored("a.jpg"), *c.before);
        }
        Result<> written;
        {
            // The limit holds only inside this block, and only for the cases that want it; the
            // result is declared outside so that it can be checked afterwards.
            std::optional<FileSizeLimit> full;
            if (c.disk_full) {
                full.emplace(kRoom);
            }
            written = write_picture_file(stored("a.jpg"), c.bytes);
        }
        EXPECT_EQ(written.ok(), !c.disk_full) << c.name;
        if (c.after == nullptr) {
            EXPECT_EQ(pictures(), std::vector<std::string>{}) << c.name;
        } else {
            EXPECT_EQ(pictures(), std::vector<std::string>{"a.jpg"}) << c.name;
            // Compared as a bool, so that a failure does not print thousands of bytes.
            EXPECT_TRUE(read_file(stored("a.jpg")) == *c.after) << c.name;
        }
    }
}

// Two markers before one address give one file name; the second row's failed write must not take
// away the file that the first row's address already points at.
TEST_F(LocalStoreTest, AFailedWriteKeepsThePictureAnotherRowStored) {
    PICMOVE_SKIP_WITHOUT(.full_disk = true);
    const std::string first = "\xFF\xD8" + std::string(100, 'j');
    const std::string second = "\xFF\xD8" + std::string(kRoom + 1000, 'k');
    // The address stands once after a quote and once after ">", so the marker in front of it picks
    // the row that a call rewrites.
    PackageText package("\"http://x/a.jpg\" <img>http://x/a.jpg</img>");
    const Result<StoredRow> first_stored =
        store_locally(package, place_, "\"http://x/a.jpg", "a.jpg", first);
    ASSERT_TRUE(first_stored);
    EXPECT_EQ(*first_stored, StoredRow::rewritten);
    // The lambda ends the limit as soon as the store returns, before the checks read any file.
    const Result<StoredRow> stored_again = [&] {
        const FileSizeLimit full(kRoom);
        return store_locally(package, place_, ">http://x/a.jpg", "a.jpg", second);
    }();
    ASSERT_FALSE(stored_again);
    EXPECT_TRUE(stored_again.reason().starts_with(base::utf8_of(stored("a.jpg")) + "（"))
        << stored_again.reason();
    EXPECT_EQ(read_file(stored("a.jpg")), first);
    EXPECT_EQ(pictures(), std::vector<std::string>{"a.jpg"});
    // Only the first row points at the stored picture; the second keeps its web address because
    // its store failed.
    EXPECT_EQ(package.text(),
              "\"" + local_picture_address('"', stored("a.jpg")) + "\" <img>http://x/a.jpg</img>");
}

TEST_F(LocalStoreTest, StartingARunClearsTemporaryFilesFromThePictureFolder) {
    write_file(stored("a.jpg"), "a");
    write_file(stored("a.jpg.saving-123"), "part");
    write_file(stored("b.png.saving-4"), "part");
    // The folder exists already, so this second call shows that finished pictures stay while names
    // with ".saving-" go.
    create_picture_folder(place_);
    EXPECT_EQ(pictures(), std::vector<std::string>{"a.jpg"});
}

}  // namespace
}  // namespace picmove::engine
