#include "ledger/ledger_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "text/error_words.h"
#include "text/path_text.h"

namespace picmove::ledger {
namespace {

namespace fs = std::filesystem;

constexpr int kMostSetAsideNumbers = 100;

Failure system_failure(const std::string& what, int number) {
    const std::error_code code(number, std::generic_category());
    return Failure{what + "（" + text::error_words(code) + "）", code};
}

// 0 when this process may reach path so, otherwise the system's error number.
int access_error(const fs::path& path, int access) {
    return ::faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) == 0 ? 0 : errno;
}

Result<> make_file(const fs::path& file) {
    const int descriptor = ::open(
        file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        return system_failure("无法建立上传记录 " + text::utf8_of(file), errno);
    }
    // A umask cannot widen the mode, but one may leave the user unable to write.
    const bool private_mode = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0;
    const int number = errno;
    ::close(descriptor);
    if (!private_mode) {
        return system_failure("无法将上传记录 " + text::utf8_of(file) + " 设为只有本人可读",
                              number);
    }
    return {};
}

std::string two_digits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// 0 when from was renamed to to, or when there was no from.
int rename_new(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    return errno;
}

}  // namespace

Result<> prepare_ledger_file(const fs::path& file) {
    const std::string name = text::utf8_of(file);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return system_failure("无法建立上传记录的文件夹 " + text::utf8_of(folder), error.value());
    }
    if (const int number = access_error(folder, W_OK | X_OK); number != 0) {
        return system_failure("上传记录的文件夹 " + text::utf8_of(folder) + " 不能写入", number);
    }
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) {
        const int number = errno;
        if (number != ENOENT) {
            return system_failure("无法查看上传记录 " + name, number);
        }
        Result<> made = make_file(file);
        // Another program that shares the ledger made it meanwhile: it is checked as found.
        if (made || made.failure().code != std::error_code(EEXIST, std::generic_category()) ||
            ::lstat(file.c_str(), &status) != 0) {
            return made;
        }
    }
    if (!S_ISREG(status.st_mode)) {
        return Failure{"上传记录 " + name + " 不是普通文件"};
    }
    if (status.st_uid != ::geteuid()) {
        return Failure{"上传记录 " + name + " 属于别的用户"};
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return Failure{"上传记录 " + name + " 别的用户也能读取，请将它设为只有本人可读写（0600）"};
    }
    if (const int number = access_error(file, W_OK); number != 0) {
        return system_failure("上传记录 " + name + " 不能写入", number);
    }
    return {};
}

Result<fs::path> set_aside_corrupt(const fs::path& file, const text::LocalTime& now) {
    const std::string stem = file.filename().string() + ".corrupt-" + std::to_string(now.year) +
                             two_digits(now.month) + two_digits(now.day) + "-" +
                             two_digits(now.hour) + two_digits(now.minute) + two_digits(now.second);
    for (int number = 1; number <= kMostSetAsideNumbers; ++number) {
        const fs::path aside =
            file.parent_path() / (number == 1 ? stem : stem + "-" + std::to_string(number));
        const int error = rename_new(file, aside);
        if (error == EEXIST) {
            continue;
        }
        if (error != 0) {
            return system_failure("无法将损坏的上传记录 " + text::utf8_of(file) + " 移开", error);
        }
        // The log and index belong to the file they were made for; left behind, SQLite would
        // apply them to the fresh file.
        for (const char* ending : {"-wal", "-shm"}) {
            fs::path companion = file;
            companion += ending;
            fs::path companion_aside = aside;
            companion_aside += ending;
            if (const int moved = rename_new(companion, companion_aside);
                moved != 0 && moved != ENOENT) {
                return system_failure(
                    "无法将损坏的上传记录的 " + std::string(ending + 1) + " 文件移开", moved);
            }
        }
        return aside;
    }
    return Failure{"无法将损坏的上传记录 " + text::utf8_of(file) + " 移开（同名文件太多）"};
}

}  // namespace picmove::ledger
