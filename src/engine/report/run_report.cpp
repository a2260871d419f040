/*
 * Builds the run report's CSV text and writes it through base::replace_file. RunReportText turns
 * rows into lines a part at a time and records, for each moved row, the offset where a note could
 * go. NotedReportText takes such a text in parts and inserts the note at those offsets, which
 * count the bytes of the text without notes. run_report_text chains the two for a whole text,
 * while write_run_report draws its parts from a callback and words a failed replacement.
 */
#include "engine/report/run_report.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "base/files/replaced_file.h"
#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "engine/rewrite/file_texts.h"
#include "engine/run/picture_source.h"

namespace picmove::engine {
namespace {

// A field as a spreadsheet reads it back unchanged: quoted, quotes doubled, and a text that a
// spreadsheet would run as a formula (an address in a crafted package can begin with "=") behind
// an apostrophe.
void append_field(std::string& line, std::string_view value) {
    // The value =1+"a" becomes "'=1+""a""" here: apostrophe first, inner quotes doubled, the whole
    // in quotes.
    line += '"';
    if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string::npos) {
        line += '\'';
    }
    for (const char c : value) {
        if (c == '"') {
            line += '"';
        }
        line += c;
    }
    line += '"';
}

}  // namespace

std::filesystem::path run_report_name(std::string_view base_name, int number) {
    std::string name(base_name);
    if (number == 1) {
        name += kReportEnding;
    } else {
        // The ending is cut at its dot so that the number goes before .csv: base name shop with
        // number 2 gives shop_搬家报告_2.csv.
        name += kReportEnding.substr(0, kReportEnding.find('.'));
        name += "_" + std::to_string(number) + ".csv";
    }
    return base::utf8_path(name);
}

std::filesystem::path run_report_path(const package::PackagePlace& place) {
    return base::utf8_path(place.directory) / run_report_name(place.base_name);
}

std::string source_host(std::string_view row_text, bool entry_address_asked) {
    if (row_text.empty()) {
        return {};
    }
    const char marker = row_text[0];
    const std::string address = download_address(marker, row_text.substr(1));
    // A row marked # whose entry holds no address counts as local even when the run asked for one.
    if (marker == '#' && (!entry_address_asked || address.empty())) {
        return "本地图片";
    }
    std::size_t start = address.find("://");
    if (start != std::string::npos) {
        start += 3;
    } else if (address.starts_with("//")) {
        start = 2;
    } else {
        return {};
    }
    // What stands after the slashes as User@Host:8080/a.jpg ends at the next slash, loses
    // everything up to its last @ and comes out as host:8080.
    const std::size_t end = address.find_first_of("/?#\\", start);
    std::string host = address.substr(start, end == std::string::npos ? end : end - start);
    if (const std::size_t user = host.rfind('@'); user != std::string::npos) {
        host.erase(0, user + 1);
    }
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return base::gbk_to_utf8(host);
}

std::string unsaved_addresses_note(const std::optional<SaveResult>& save) {
    // The optional tells whether a save was made at all, and the value inside it whether that save
    // succeeded.
    if (save && *save) {
        return {};
    }
    if (save && !save->set_aside.empty()) {
        return "数据包在处理期间被改动过，没有保存；新地址在另存的文件 " +
               base::utf8_of(save->set_aside) + " 中";
    }
    return "数据包没有保存，新地址不在数据包中";
}

RunReportText::RunReportText(const RowTexts& rows, const RowReports& reports, std::size_t part_size)
    : rows_(rows), reports_(reports), part_size_(part_size) {}

std::string_view RunReportText::next_part() {
    // The previous part is counted before it is cleared, so given_ plus a position in part_ is an
    // offset in the whole text, byte-order mark and header included.
    given_ += part_.size();
    part_.clear();
    if (!header_given_) {
        header_given_ = true;
        part_ = "\xEF\xBB\xBF";
        for (const std::string_view heading : kReportHeadings) {
            if (heading != kReportHeadings.front()) {
                part_ += ',';
            }
            append_field(part_, heading);
        }
        part_ += "\r\n";
    }
    // The size is checked before a row is begun, so a line is never split between parts. Once the
    // rows are used up nothing is added, and the empty part tells the caller that the text has
    // ended.
    for (; next_row_ < rows_.size() && part_.size() < part_size_; ++next_row_) {
        const std::string_view row = rows_[next_row_];
        const bool reported = next_row_ < reports_.size();
        const RowOutcome outcome = reported ? reports_.outcome(next_row_) : RowOutcome::not_reached;
        const FailureReason* why = reported ? reports_.why(next_row_) : nullptr;
        append_field(part_, std::to_string(next_row_ + 1));
        part_ += ',';
        // The first byte of a row is its marker, which is not part of the address shown.
        append_field(part_, row.empty() ? "" : base::gbk_to_utf8(row.substr(1)));
        part_ += ',';
        append_field(part_, source_host(row, reported && reports_.entry_address_asked(next_row_)));
        part_ += ',';
        append_field(part_, outcome_text(outcome));
        part_ += ',';
        append_field(part_, why != nullptr ? reason_words(*why) : "");
        // The reason field has just been closed, so the last byte of part_ is its closing quote.
        // With 100 bytes given before and 50 in this part, the place is 149, and a note inserted
        // there stays inside the field.
        if (is_moved(outcome)) {
            note_places_.emplace_back(given_ + part_.size() - 1, why != nullptr);
        }
        part_ += ',';
        append_field(part_, reported ? reports_.new_address(next_row_) : "");
        part_ += "\r\n";
    }
    return part_;
}

NotedReportText::NotedReportText(std::function<std::string_view()> parts,
                                 const std::vector<NotePlace>& places, std::string_view note)
    : parts_(std::move(parts)), places_(places) {
    // The note goes into fields that are already quoted and does not pass through append_field, so
    // its quotes are doubled here, once for all places.
    for (const char c : note) {
        if (c == '"') {
            field_note_ += '"';
        }
        field_note_ += c;
    }
}

std::string_view NotedReportText::next_part() {
    part_.clear();
    const std::string_view in = parts_();
    std::size_t done = 0;
    // The places must be in ascending order, as one index walks them across all parts. With 100
    // bytes read before and a part of 50, a place at 149 is cut at 49 in this part, while one at
    // 150 waits for the next.
    for (; next_place_ < places_.size() && places_[next_place_].at() < read_ + in.size();
         ++next_place_) {
        const auto cut = static_cast<std::size_t>(places_[next_place_].at() - read_);
        part_.append(in.substr(done, cut - done));
        if (places_[next_place_].after_reason()) {
            part_ += "；";
        }
        part_ += field_note_;
        done = cut;
    }
    // An empty incoming part meets no place and adds nothing, so the end of the source is also the
    // end of the noted text.
    part_.append(in.substr(done));
    read_ += in.size();
    return part_;
}

std::string run_report_text(const RowTexts& rows, const RowReports& reports,
                            std::string_view unsaved) {
    RunReportText text(rows, reports);
    std::string lines;
    for (std::string_view part = text.next_part(); !part.empty(); part = text.next_part()) {
        lines += part;
    }
    if (unsaved.empty()) {
        return lines;
    }
    // The places are taken after the loop has drawn all lines, and must outlive noted, which keeps
    // only a reference to them.
    const std::vector<NotePlace> places = text.take_note_places();
    std::string_view rest = lines;
    // The exchange hands over all the lines on the first call and an empty view after that, which
    // makes a source of a single part.
    NotedReportText noted([&rest] { return std::exchange(rest, std::string_view()); }, places,
                          unsaved);
    std::string whole;
    for (std::string_view part = noted.next_part(); !part.empty(); part = noted.next_part()) {
        whole += part;
    }
    return whole;
}

Result<> write_run_report(const std::filesystem::path& file,
                          const std::function<std::string_view()>& next_part) {
    const base::ReplaceResult written = base::replace_file(file, next_part);
    if (written) {
        return {};
    }
    return report_not_written(file, written);
}

Failure report_not_written(const std::filesystem::path& file, const base::ReplaceResult& written) {
    const std::string name = base::utf8_of(file);
    // Following a link and write protection have messages of their own without the underlying
    // reason; creating and writing add it.
    switch (written.failed_at) {
        case base::ReplaceStep::following_links:
            return Failure{"无法找到符号链接 " + name + " 所指的文件"};
        case base::ReplaceStep::write_protected:
            return Failure{"搬家报告 " + name + " 是只读文件，没有替换"};
        case base::ReplaceStep::creating:
            return Failure{with_reason("无法创建搬家报告 " + name, written.failure())};
        case base::ReplaceStep::writing:
            break;
    }
    return Failure{with_reason("无法写入搬家报告 " + name, written.failure())};
}

}  // namespace picmove::engine
