#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

#include "base/system/large_pages.h"

namespace picmove::base {

void advise_large_pages(void* data, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = (start + size) & ~(kLargePage - 1);
    if (to > from) {
        // Advice that is not taken changes nothing but the speed.
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
}

void return_free_memory() {
    ::malloc_trim(0);
}

}  // namespace picmove::base
