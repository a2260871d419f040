// Comma-separated text as a report handed to the window may hold anything: read into records,
// which, written again with every field quoted, read back the same.

#include "engine/report/csv_records.h"

#include <string>
#include <vector>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove;
    const Result<std::vector<engine::CsvRecord>> records =
        engine::csv_records(fuzz::input_text(data, size));
    if (!records) {
        return 0;
    }
    std::string written;
    for (const engine::CsvRecord& record : *records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            written += i == 0 ? "\"" : ",\"";
            for (const char c : record[i]) {
                written += c == '"' ? std::string("\"\"") : std::string(1, c);
            }
            written += '"';
        }
        written += "\r\n";
    }
    const Result<std::vector<engine::CsvRecord>> again = engine::csv_records(written);
    fuzz::require(again.ok(), "records written with quotes read again");
    fuzz::require(*again == *records, "records written with quotes read back the same");
    return 0;
}
