#include "engine/text_buffer.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace picmove::engine {
namespace {

// Below this the fault count is too small to matter.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

void ask_for_large_pages(char* data, std::size_t size) {
#ifdef __linux__
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t last = (begin + size) / kLargePage * kLargePage;
    if (last > first) {
        // Only advice: without large pages the text is filled as before.
        static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
    }
#else
    static_cast<void>(data);
    static_cast<void>(size);
#endif
}

}  // namespace

std::string text_buffer(std::size_t capacity) {
    std::string text;
    text.reserve(capacity);
    if (capacity >= 2 * kLargePage) {
        ask_for_large_pages(text.data(), text.capacity());
    }
    return text;
}

}  // namespace picmove::engine
