#include "engine/report/csv_records.h"

namespace picmove::engine {
namespace {

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}

// Past the line end at at: CR LF, LF or CR.
std::size_t after_line_end(std::string_view text, std::size_t at) {
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

}  // namespace

Result<std::vector<CsvRecord>> csv_records(std::string_view text) {
    std::vector<CsvRecord> records;
    std::size_t at = 0;
    while (at < text.size()) {
        CsvRecord record;
        const std::string where = "第 " + std::to_string(records.size() + 1) + " 条记录";
        for (;;) {
            std::string field;
            if (at < text.size() && text[at] == '"') {
                ++at;
                for (;;) {
                    const std::size_t quote = text.find('"', at);
                    if (quote == std::string_view::npos) {
                        return Failure{where + "的引号没有结束"};
                    }
                    field.append(text.substr(at, quote - at));
                    at = quote + 1;
                    if (at < text.size() && text[at] == '"') {
                        field += '"';
                        ++at;
                        continue;
                    }
                    break;
                }
                if (at < text.size() && text[at] != ',' && !is_line_end(text[at])) {
                    return Failure{where + "的引号后面还有文字"};
                }
            } else {
                const std::size_t end = text.find_first_of(",\r\n", at);
                const std::size_t stop = end == std::string_view::npos ? text.size() : end;
                field.assign(text.substr(at, stop - at));
                at = stop;
            }
            record.push_back(std::move(field));
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            break;
        }
        if (at < text.size()) {
            at = after_line_end(text, at);
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace picmove::engine
