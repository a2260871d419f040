#pragma once

// Tmall "Assistant 5.36" packages keep each description as a Base64 cell of UTF-8 HTML. Listing
// decodes the cells into GBK HTML between markers, saving encodes them again.
//
// Both passes give exactly the text of the plain iteration (take the first cell, replace every
// occurrence of it, search again from the start) in one scan over the package. Occurrences keep
// their letter case: two cells or descriptions alike but for it are different texts, and each
// comes back as it was. Only the markers are found in either letter case. Where a package could
// make the one scan differ (a cell text that also stands inside another text, a decoded description
// holding a cell of its own and the like) the pass checks for it and goes cell by cell instead,
// through an index that keeps each step to the part of the package it changes.

#include <string>
#include <string_view>

#include "base/log_sink.h"

namespace picmove::package {

// The 5.36 marker that closes in a decoded description on both sides.
inline constexpr std::string_view kTmall536Marker = "#1#a#b#3#";

enum class EncodeOccasion { run_completed, run_stopped };

struct Tmall536Pass {
    int distinct_cells = 0;     // cell texts decoded or encoded
    bool step_by_step = false;  // the package needed the cell-by-cell way
};

// Decodes every encoded description cell of the package text in place, with its two log lines.
Tmall536Pass decode_tmall536_cells(std::string& package_text, const base::LogSink& log);

// Encodes every decoded description again, with the start line of the occasion and the end line.
Tmall536Pass encode_tmall536_cells(std::string& package_text, EncodeOccasion occasion,
                                   const base::LogSink& log);

}  // namespace picmove::package
