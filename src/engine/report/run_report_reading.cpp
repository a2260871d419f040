#include "engine/report/run_report_reading.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/files/file_bytes.h"
#include "base/text/path_text.h"
#include "engine/report/csv_records.h"
#include "engine/report/row_report.h"
#include "engine/rewrite/file_texts.h"

namespace picmove::engine {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A report has a line for each picture of a package; one far larger is no report of ours, and a
// table of it would not fit the window's memory.
constexpr std::uintmax_t kMostReportBytes = std::uintmax_t{64} << 20;
// The header is far shorter.
constexpr std::streamsize kFirstLineBytes = 4096;

std::string_view without_byte_order_mark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

bool is_header(const CsvRecord& record) {
    return std::ranges::equal(record, kReportHeadings);
}

bool first_line_is_header(const std::filesystem::path& file) {
    std::error_code error;
    // A pipe or a device with that name would never end.
    if (!std::filesystem::is_regular_file(file, error)) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string start(static_cast<std::size_t>(kFirstLineBytes), '\0');
    in.read(start.data(), kFirstLineBytes);
    start.resize(static_cast<std::size_t>(in.gcount()));
    std::string_view line = without_byte_order_mark(start);
    line = line.substr(0, line.find_first_of("\r\n"));
    const Result<std::vector<CsvRecord>> records = csv_records(line);
    return records && records->size() == 1 && is_header(records->front());
}

}  // namespace

bool has_run_report_name(std::string_view file_name) {
    const std::string_view stem = kReportEnding.substr(0, kReportEnding.find('.'));
    if (!file_name.ends_with(".csv")) {
        return false;
    }
    file_name.remove_suffix(4);
    // "_<number>" after the ending's stem.
    const std::size_t digits = file_name.find_last_not_of("0123456789");
    if (digits != std::string_view::npos && digits + 1 < file_name.size() &&
        file_name[digits] == '_') {
        file_name = file_name.substr(0, digits);
    }
    return file_name.size() > stem.size() && file_name.ends_with(stem);
}

bool is_run_report(const std::filesystem::path& file) {
    return has_run_report_name(base::utf8_of(file.filename())) || first_line_is_header(file);
}

bool is_failed_line(const ReportLine& line) {
    return line[report_column::result] == outcome_text(RowOutcome::failed);
}

Result<RunReport> read_run_report(const std::filesystem::path& file) {
    const std::string name = base::utf8_of(file);
    const Result<std::string> bytes = base::read_file_bytes(file, kMostReportBytes);
    if (!bytes) {
        return Failure{with_reason("无法读取搬家报告 " + name, bytes.failure())};
    }
    Result<std::vector<CsvRecord>> records = csv_records(without_byte_order_mark(*bytes));
    if (!records) {
        return Failure{"无法读取搬家报告 " + name + "：" + records.reason()};
    }
    if (records->empty() || !is_header(records->front())) {
        return Failure{name + " 不是搬家报告：第一行不是搬家报告的标题"};
    }
    RunReport report;
    for (std::size_t at = 1; at < records->size(); ++at) {
        CsvRecord& record = (*records)[at];
        if (record.size() == 1 && record.front().empty()) {
            continue;
        }
        if (record.size() != kReportHeadings.size()) {
            return Failure{"无法读取搬家报告 " + name + "：第 " + std::to_string(at + 1) +
                           " 条记录有 " + std::to_string(record.size()) + " 项，搬家报告的每行有 " +
                           std::to_string(kReportHeadings.size()) + " 项"};
        }
        ReportLine& line = report.lines.emplace_back();
        std::ranges::move(record, line.begin());
    }
    return report;
}

}  // namespace picmove::engine
