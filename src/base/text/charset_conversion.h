#pragma once

// One direction of conversion between two of the encodings the program reads and writes, as the
// system converts: iconv on Linux, code page 936 on Windows with GB18030 beyond it. It converts
// whole characters and stops before the first one that it cannot convert or that the input cuts
// off; what stands in for that character is the caller's choice. What differs between systems
// lives in the file of each system.

#include <cstddef>
#include <span>
#include <string_view>

namespace picmove::base {

// GBK is code page 936 as the system has it; GB18030 is its superset, with four-byte characters
// for every character beyond it.
enum class Charset { gbk, gb18030, utf8, utf16le };

struct ConversionStep {
    enum class Stop {
        done,         // the whole input is converted
        output_full,  // the next character's bytes do not fit
        refused,      // the next character is not valid in the source or has no place in the target
        cut_off,      // the input ends inside the next character
    };
    std::size_t read = 0;     // bytes of the input converted
    std::size_t written = 0;  // bytes of the output written
    Stop stop = Stop::done;
};

class CharsetConversion {
  public:
    CharsetConversion(Charset from, Charset to);
    ~CharsetConversion();
    CharsetConversion(const CharsetConversion&) = delete;
    CharsetConversion& operator=(const CharsetConversion&) = delete;

    // False where the system has no such conversion: nothing converts then.
    bool opened() const;

    // Converts whole characters from the start of in into the start of out.
    ConversionStep convert(std::string_view in, std::span<char> out);

    // Forgets the state that a conversion which stopped may have kept, before another text.
    void reset();

  private:
    // What the conversion goes by where the system keeps no handle of it; iconv's handle has it.
    [[maybe_unused]] Charset from_;
    [[maybe_unused]] Charset to_;
    void* system_ = nullptr;  // the system's own handle of the conversion, where it keeps one
};

}  // namespace picmove::base
