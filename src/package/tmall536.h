#pragma once

// Tmall "Assistant 5.36" packages keep each description as a Base64 cell of UTF-8 HTML. Listing
// decodes the cells into GBK HTML between markers, saving encodes them again.

#include <string>

#include "text/timestamp.h"

namespace picmove::package {

// Decodes every encoded description cell of the package text in place, with its two log lines.
void decode_tmall536_cells(std::string& package_text, const text::LogSink& log);

}  // namespace picmove::package
