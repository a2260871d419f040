#pragma once

namespace picmove::ui {

// How the window's process keeps what its heap has freed. The C library's heap raises the size
// from which a block is mapped on its own to that of the largest such block freed so far, and
// with it how much free memory it keeps before it gives any back: once a listing or a run has
// freed a few large blocks, the heaps of the next run's workers kept megabytes each that nothing
// used again, more with every run. A fixed size keeps every run's heap as lean as the first's.
// Before any thread but the first starts.
void fix_heap_thresholds();

}  // namespace picmove::ui
