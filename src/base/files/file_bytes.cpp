#include "base/files/file_bytes.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "base/files/file_error.h"
#include "base/files/path_error.h"
#include "base/system/large_pages.h"

namespace picmove::base {
namespace {

constexpr std::size_t kReadPart = std::size_t{1} << 20;

// Streams leave the system's reason in errno.
Failure last_failure() {
    return failure_of({errno != 0 ? errno : EIO, std::generic_category()});
}

}  // namespace

Result<std::string> read_file_bytes(const std::filesystem::path& path, std::uintmax_t most) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) {
        return failure_of(error_at(path, error));
    }
    if (std::filesystem::is_directory(status)) {
        return failure_of(std::make_error_code(std::errc::is_a_directory));
    }
    if (!std::filesystem::is_regular_file(status)) {
        return failure_of(make_error_code(FileError::not_plain));
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return last_failure();
    }
    const auto too_large = [&] {
        return Failure{"文件大于 " + std::to_string(most) + " 字节",
                       std::make_error_code(std::errc::file_too_large)};
    };
    std::string bytes;
    try {
        // The size is a hint only: the file may grow or shrink while it is read.
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size > most) {
            return too_large();
        }
        // A file of the size told is read whole by the first part, without a megabyte of
        // zeros laid out for it first; one that grew meanwhile goes on in whole parts.
        std::size_t part = kReadPart;
        if (!error && size < kReadPart) {
            part = static_cast<std::size_t>(size) + 1;
        }
        if (!error) {
            bytes = large_page_text(static_cast<std::size_t>(size) + part);
        }
        std::size_t got = 0;
        do {
            bytes.resize(got + part);
            file.read(bytes.data() + got, static_cast<std::streamsize>(part));
            got += static_cast<std::size_t>(file.gcount());
            if (got > most) {
                return too_large();
            }
            part = kReadPart;
        } while (file);
        bytes.resize(got);
    } catch (const std::ios_base::failure&) {
        // The stream buffer throws where the system refuses a read.
        return last_failure();
    }
    if (file.bad()) {
        return last_failure();
    }
    return bytes;
}

}  // namespace picmove::base
