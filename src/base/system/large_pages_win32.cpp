#include <malloc.h>

#include "base/system/large_pages.h"

namespace picmove::base {

// Windows has no advice for memory already taken: its large pages are only for memory allocated
// as such (VirtualAlloc with MEM_LARGE_PAGES), locked in memory, by a process that holds the right
// to lock pages, which a seller's account does not. The buffers work the same with small pages.
void advise_large_pages(void*, std::size_t) {}

void return_free_memory() {
    _heapmin();
}

}  // namespace picmove::base
