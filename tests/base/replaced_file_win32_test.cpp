// Replacing a file on Windows, where another program may hold it open so that nothing replaces it
// (Excel keeps the workbook it shows so), and the read-only attribute is what read-only means.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/files/durable_file.h"
#include "base/files/file_error.h"
#include "base/files/replaced_file.h"
#include "support/test_folder.h"

namespace picmove::base {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<fs::path> entries_of(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    return names;
}

// The file open in another program, with the share mode it opens it in, for as long as it lives.
class OpenElsewhere {
  public:
    OpenElsewhere(const fs::path& file, DWORD access, DWORD share)
        : handle_(::CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << ::GetLastError();
    }
    ~OpenElsewhere() { ::CloseHandle(handle_); }
    OpenElsewhere(const OpenElsewhere&) = delete;
    OpenElsewhere& operator=(const OpenElsewhere&) = delete;

  private:
    HANDLE handle_;
};

TEST(ReplacedFileWin32, AFileHeldOpenIsToldFromOtherFailures) {
    struct Case {
        const char* name;
        std::optional<DWORD> share;  // another program's share mode; nothing: not open
        bool read_only;
        std::optional<ReplaceStep> failed_at;
        bool held_open;
    };
    const Case cases[] = {
        {"a plain file", {}, false, {}, false},
        {"open as Excel opens a workbook", FILE_SHARE_READ, false, ReplaceStep::writing, true},
        {"open for itself alone", 0, false, ReplaceStep::writing, true},
        {"read-only", {}, true, ReplaceStep::write_protected, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TestFolder folder;
        const fs::path file = folder / L"数据包.csv";
        std::ofstream(file, std::ios::binary) << "old";
        if (c.read_only) {
            ASSERT_NE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY), 0);
        }
        std::optional<OpenElsewhere> open;
        if (c.share) {
            open.emplace(file, GENERIC_READ, *c.share);
        }
        const ReplaceResult replaced = replace_file(file, "new");
        ASSERT_EQ(replaced.ok(), !c.failed_at.has_value());
        if (c.failed_at) {
            EXPECT_EQ(replaced.failed_at, *c.failed_at);
            EXPECT_EQ(replaced.failure().code == FileError::held_open, c.held_open)
                << replaced.reason();
        }
        open.reset();
        EXPECT_EQ(read_bytes(file), c.failed_at ? "old" : "new");
        EXPECT_EQ(entries_of(folder.path()), std::vector<fs::path>{file.filename()});
        if (c.held_open) {
            EXPECT_TRUE(replace_file(file, "new")) << "once the other program lets it go";
            EXPECT_EQ(read_bytes(file), "new");
        }
        ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A symbolic link stays a link, to the file it names, which gets the new bytes. Windows makes
// a link only for an administrator or in its developer mode; Wine says it made one and makes none.
TEST(ReplacedFileWin32, ALinkStaysALinkToTheFileItNames) {
    const test::TestFolder folder;
    const fs::path real = folder / L"配置.ini";
    const fs::path link = folder / "link.ini";
    std::ofstream(real, std::ios::binary) << "old";
    ::CreateSymbolicLinkW(link.c_str(), L"配置.ini", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no symbolic link can be made here";
    }
    ASSERT_TRUE(replace_file(link, "new"));
    EXPECT_EQ(read_bytes(real), "new");
    EXPECT_NE(::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(entries_of(folder.path()).size(), 2u);
}

// A new file has its temporary name from the start, gets a name only where none is taken, and
// leaves nothing behind when it goes without one.
TEST(ReplacedFileWin32, ANewFileIsNamedOnlyWhereNoFileIs) {
    const test::TestFolder folder;
    const fs::path taken = folder / L"图片.jpg";
    std::ofstream(taken, std::ios::binary) << "kept";
    {
        Result<NewFile> file =
            NewFile::create(folder.path(), folder / L"图片.jpg.saving-1", TemporaryFiles::named);
        ASSERT_TRUE(file) << file.reason();
        ASSERT_TRUE(file->write("picture"));
        ASSERT_TRUE(file->flush_to_disk());
        const Result<> named = file->name_as_new(taken);
        ASSERT_FALSE(named);
        EXPECT_EQ(named.failure().code, std::errc::file_exists);
        ASSERT_TRUE(file->name_as_new(folder / L"图片 2.jpg"));
    }
    EXPECT_EQ(read_bytes(taken), "kept");
    EXPECT_EQ(read_bytes(folder / L"图片 2.jpg"), "picture");
    {
        Result<NewFile> dropped =
            NewFile::create(folder.path(), folder / L"图片.jpg.saving-2", TemporaryFiles::named);
        ASSERT_TRUE(dropped);
        ASSERT_TRUE(dropped->write("never named"));
    }
    EXPECT_EQ(entries_of(folder.path()).size(), 2u);
    const Result<> moved = rename_as_new(folder / L"图片 2.jpg", taken);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.failure().code, std::errc::file_exists);
}

}  // namespace
}  // namespace picmove::base
