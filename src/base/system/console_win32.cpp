#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <streambuf>

#include "base/system/console.h"

namespace picmove::base {
namespace {

std::string utf8_of_wide(const wchar_t* wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.pop_back();
    return text;
}

// How many bytes at the end of text start a UTF-8 character that the text cuts off.
std::size_t cut_off_tail(const char* text, std::size_t size) {
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// A stream's text written to a console as UTF-16, a character that a write cuts off kept for the
// next one. It gives the stream its own buffer back when it goes, before the stream's last flush
// at the program's end.
class ConsoleBuffer : public std::streambuf {
  public:
    ConsoleBuffer(std::ostream& stream, HANDLE console)
        : stream_(stream), console_(console), before_(stream.rdbuf(this)) {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    ~ConsoleBuffer() override {
        sync();
        stream_.rdbuf(before_);
    }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  protected:
    int_type overflow(int_type byte) override {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(byte);
            pbump(1);
        }
        return traits_type::not_eof(byte);
    }

    int sync() override {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        const std::size_t whole = size - cut_off_tail(pbase(), size);
        bool written = true;
        if (whole > 0) {
            std::array<wchar_t, kBytes> wide;
            const int length = ::MultiByteToWideChar(CP_UTF8, 0, pbase(), static_cast<int>(whole),
                                                     wide.data(), static_cast<int>(wide.size()));
            DWORD shown = 0;
            written = ::WriteConsoleW(console_, wide.data(), static_cast<DWORD>(length), &shown,
                                      nullptr) != 0;
        }
        const std::size_t kept = size - whole;
        std::copy_n(pbase() + whole, kept, bytes_.data());
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        pbump(static_cast<int>(kept));
        return written ? 0 : -1;
    }

  private:
    static constexpr std::size_t kBytes = 4096;

    std::ostream& stream_;
    HANDLE console_;
    std::streambuf* before_;
    std::array<char, kBytes> bytes_{};
};

// The stream's text shown on the console it writes to, or nothing for a pipe or a file.
std::unique_ptr<ConsoleBuffer> on_console(std::ostream& stream, DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        ::GetConsoleMode(handle, &mode) == 0) {
        return nullptr;
    }
    // The progress line is drawn in place with escape sequences, which consoles read since
    // Windows 10; an older one refuses the mode, and the line is then not drawn.
    ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return std::make_unique<ConsoleBuffer>(stream, handle);
}

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        texts_.assign(argv, argv + argc);
    } else {
        for (int at = 0; at < count; ++at) {
            texts_.push_back(utf8_of_wide(wide[at]));
        }
        ::LocalFree(wide);
    }
    point_at_texts();
}

// Made once, and gone again at the program's end before the streams' last flush. A pipe or a file
// gets the bytes in binary mode: in the C library's text mode every "\n" would go as "\r\n", and
// the "\r\n" that closes a log line as "\r\r\n".
void show_utf8_on_console() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    static const std::unique_ptr<ConsoleBuffer> out = on_console(std::cout, STD_OUTPUT_HANDLE);
    static const std::unique_ptr<ConsoleBuffer> err = on_console(std::cerr, STD_ERROR_HANDLE);
}

}  // namespace picmove::base
