#include <malloc.h>

#include "ui/bridge/heap_setup.h"

namespace picmove::ui {
namespace {

// Pictures and the run's blocks of a megabyte stay below; package texts and listings above.
constexpr int kOwnMappingFrom = 1 << 20;

}  // namespace

void fix_heap_thresholds() {
    // Setting it turns the raising off; free memory goes back from the default amount on.
    ::mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
}

}  // namespace picmove::ui
