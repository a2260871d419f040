#pragma once

// The 5.36 passes cell by cell, for the packages where one scan could give another text than the
// plain iteration (take the first cell, replace every occurrence of it, search again from the
// start). Each gives that iteration's text and says how many times it replaced.

#include <string>

#include "package/tmall536_cells.h"

namespace picmove::package::tmall536 {

int decode_step_by_step(std::string& text, DecodedCells& decoded);

int encode_step_by_step(std::string& text);

}  // namespace picmove::package::tmall536
