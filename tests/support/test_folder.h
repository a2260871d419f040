#pragma once

// A folder of a test's own under the system's temporary folder, removed again at the end. Its
// name carries the process and a random tag, so that two builds tested at once, or a test run
// twice in parallel, never share or delete each other's files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "support/system/folder_removal.h"
#include "support/system/platform.h"

namespace picmove::test {

class TestFolder {
  public:
    // name says whose folder it is when one is left behind; empty: the running test's name.
    explicit TestFolder(std::string_view name = {}) {
        const std::string stem = name.empty() ? running_test_name() : std::string(name);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() /
                    ("picmove-" + stem + "-" + std::to_string(process_id()) + "-" + random_tag());
            std::error_code error;
            if (std::filesystem::create_directories(path_, error)) {
                return;
            }
        }
        ADD_FAILURE() << "no temporary folder could be made for " << stem;
    }
    ~TestFolder() { remove_tree(path_); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& entry) const {
        return path_ / entry;
    }

  private:
    static std::string running_test_name() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        if (info == nullptr) {
            return "picmove";
        }
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') {  // parameterised tests carry it in their names
                c = '_';
            }
        }
        return name;
    }
    static std::string random_tag() {
        static thread_local std::mt19937_64 generator{std::random_device{}()};
        constexpr char kDigits[] = "0123456789abcdef";
        std::string tag;
        for (std::uint64_t bits = generator(); tag.size() < 12; bits >>= 4) {
            tag += kDigits[bits & 0xF];
        }
        return tag;
    }

    std::filesystem::path path_;
};

}  // namespace picmove::test
