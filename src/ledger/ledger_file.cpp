#include "ledger/ledger_file.h"

#include <string>
#include <system_error>

#include "base/files/durable_file.h"
#include "base/files/own_file.h"
#include "base/system/error_words.h"
#include "base/text/path_text.h"

namespace picmove::ledger {
namespace {

namespace fs = std::filesystem;

constexpr int kMostSetAsideNumbers = 100;

Failure system_failure(const std::string& what, const std::error_code& code) {
    return Failure{what + "（" + base::error_words(code) + "）", code};
}

std::string two_digits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

Result<> prepare_ledger_folder(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return system_failure("无法建立上传记录的文件夹 " + base::utf8_of(folder), error);
    }
    if (const std::error_code refusal = base::folder_write_refusal(folder)) {
        return system_failure("上传记录的文件夹 " + base::utf8_of(folder) + " 不能写入", refusal);
    }
    return {};
}

Result<> prepare_ledger_file(const fs::path& file) {
    const std::string name = base::utf8_of(file);
    if (Result<> folder = prepare_ledger_folder(file); !folder) {
        return folder;
    }
    base::OwnFileCheck check = base::check_own_file(file, base::Links::refused);
    if (check.state == base::OwnFileState::missing) {
        Result<> made = base::create_own_file(file);
        if (made) {
            return {};
        }
        if (made.failure().code != std::errc::file_exists) {
            return system_failure("无法建立上传记录 " + name, made.failure().code);
        }
        // Another program that shares the ledger made it meanwhile: it is checked as found.
        check = base::check_own_file(file, base::Links::refused);
    }
    switch (check.state) {
        case base::OwnFileState::fine:
            return {};
        case base::OwnFileState::missing:
            // Made by another program and gone again at once.
            return system_failure("无法建立上传记录 " + name,
                                  std::make_error_code(std::errc::file_exists));
        case base::OwnFileState::not_plain:
            return Failure{"上传记录 " + name + " 不是普通文件"};
        case base::OwnFileState::someone_elses:
            return Failure{"上传记录 " + name + " 属于别的用户"};
        case base::OwnFileState::open_to_others:
            return Failure{"上传记录 " + name +
                           " 别的用户也能读取，请将它设为只有本人可读写（0600）"};
        case base::OwnFileState::unwritable:
            return system_failure("上传记录 " + name + " 不能写入", check.error);
        case base::OwnFileState::unseen:
            break;
    }
    return system_failure("无法查看上传记录 " + name, check.error);
}

Result<fs::path> set_aside_corrupt(const fs::path& file, const base::LocalTime& now) {
    const std::string stem = base::utf8_of(file.filename()) + ".corrupt-" +
                             std::to_string(now.year) + two_digits(now.month) +
                             two_digits(now.day) + "-" + two_digits(now.hour) +
                             two_digits(now.minute) + two_digits(now.second);
    for (int number = 1; number <= kMostSetAsideNumbers; ++number) {
        const fs::path aside =
            file.parent_path() /
            base::utf8_path(number == 1 ? stem : stem + "-" + std::to_string(number));
        if (Result<> moved = base::rename_as_new(file, aside); !moved) {
            if (moved.failure().code == std::errc::file_exists) {
                continue;
            }
            return system_failure("无法将损坏的上传记录 " + base::utf8_of(file) + " 移开",
                                  moved.failure().code);
        }
        // The log and index belong to the file they were made for; left behind, SQLite would
        // apply them to the fresh file.
        for (const char* ending : {"-wal", "-shm"}) {
            fs::path companion = file;
            companion += ending;
            fs::path companion_aside = aside;
            companion_aside += ending;
            if (Result<> moved = base::rename_as_new(companion, companion_aside);
                !moved && moved.failure().code != std::errc::no_such_file_or_directory) {
                return system_failure(
                    "无法将损坏的上传记录的 " + std::string(ending + 1) + " 文件移开",
                    moved.failure().code);
            }
        }
        return aside;
    }
    return Failure{"无法将损坏的上传记录 " + base::utf8_of(file) + " 移开（同名文件太多）"};
}

}  // namespace picmove::ledger
