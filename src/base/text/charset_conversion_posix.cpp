/*
 * Converts through iconv, whose handle is opened in the constructor, used by convert and reset,
 * and closed in the destructor. The handle may keep state between calls, which is why reset
 * exists.
 */
#include <errno.h>
#include <iconv.h>

#include "base/text/charset_conversion.h"

namespace picmove::base {
namespace {

// iconv_open reports failure with this value, not with null.
const auto kNoConversion = reinterpret_cast<iconv_t>(-1);

// glibc's names: its CP936 is GBK with the euro sign of code page 936 in byte 80.
const char* iconv_name(Charset charset) {
    switch (charset) {
        case Charset::gbk:
            return "CP936";
        case Charset::gb18030:
            return "GB18030";
        case Charset::utf8:
            return "UTF-8";
        case Charset::utf16le:
            return "UTF-16LE";
    }
    return "";
}

}  // namespace

// iconv_open takes the target first and the source second, the reverse of this constructor.
CharsetConversion::CharsetConversion(Charset from, Charset to)
    : from_(from), to_(to), system_(iconv_open(iconv_name(to), iconv_name(from))) {}

CharsetConversion::~CharsetConversion() {
    if (opened()) {
        iconv_close(static_cast<iconv_t>(system_));
    }
}

bool CharsetConversion::opened() const {
    return static_cast<iconv_t>(system_) != kNoConversion;
}

ConversionStep CharsetConversion::convert(std::string_view in, std::span<char> out) {
    // iconv's signature wants a pointer to non-const characters, though it does not write to the
    // input.
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const std::size_t result =
        iconv(static_cast<iconv_t>(system_), &in_ptr, &in_left, &out_ptr, &out_left);
    // iconv has moved both counts past what it converted, also when it stopped early, so the
    // differences hold for a failed call too.
    ConversionStep step{in.size() - in_left, out.size() - out_left};
    if (result == static_cast<std::size_t>(-1)) {
        // errno has to be read before any other call can change it.
        step.stop = errno == E2BIG    ? ConversionStep::Stop::output_full
                    : errno == EINVAL ? ConversionStep::Stop::cut_off
                                      : ConversionStep::Stop::refused;
    }
    return step;
}

void CharsetConversion::reset() {
    iconv(static_cast<iconv_t>(system_), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace picmove::base
