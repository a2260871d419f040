#pragma once

// The 5.36 passes exactly as the seller's old tool ran them: a regular-expression search from the
// start of the package, one cell at a time, every occurrence replaced; occurrences keep their
// letter case, only the markers are found in either. Slow and plain, for the tests and fuzz
// targets to hold the one-scan passes against.

#include <string>

namespace picmove::testing {

std::string reference_tmall536_decode(std::string text);
std::string reference_tmall536_encode(std::string text);

}  // namespace picmove::testing
