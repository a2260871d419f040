/*
 * Reserves a text's buffer and advises large pages before the caller fills it.
 */
#include "base/system/large_pages.h"

namespace picmove::base {

std::string large_page_text(std::size_t capacity) {
    std::string text;
    text.reserve(capacity);
    advise_large_pages(text.data(), text.capacity());
    return text;
}

}  // namespace picmove::base
