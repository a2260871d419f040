#pragma once

// Reading comma-separated text as spreadsheet programs write it: fields in double quotes may hold
// commas, line breaks and quotes (doubled), fields without quotes run to the next comma or line
// end, and a record ends at CR LF, LF or CR outside quotes.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace picmove::engine {

using CsvRecord = std::vector<std::string>;

// Every record of text, in order. A line end after the last record ends it, it starts no empty
// record. Fails, naming the record, where a quoted field does not close or a closing quote is
// followed by anything but a comma or a line end.
Result<std::vector<CsvRecord>> csv_records(std::string_view text);

}  // namespace picmove::engine
