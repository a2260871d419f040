#pragma once

// Who the program runs as, where that changes what it may do. How the system tells lives in the
// file of each system.

namespace picmove::base {

// Whether the program runs with the rights of the system's administrator (root), whom no file
// permission stops.
bool runs_as_administrator();

}  // namespace picmove::base
