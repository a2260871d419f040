/*
 * Recognises file names by taking them apart from the right: the last mark, the number behind it,
 * then what stands before. The reading may be loose, because each candidate is built anew by the
 * naming function and must equal the whole name. A change to that function's format therefore
 * needs the reading here to follow, or its names are no longer recognised.
 */
#include "engine/rewrite/own_file_names.h"

#include <charconv>
#include <system_error>

#include "base/text/path_text.h"
#include "engine/report/run_report.h"
#include "engine/rewrite/package_backup.h"

namespace picmove::engine {
namespace {

constexpr std::string_view kCsv = ".csv";

// The number that digits spell, as a whole; nothing when anything else is there.
std::optional<int> number_of(std::string_view digits) {
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops quietly at the first character that is no digit, so "12a" is caught only by
    // comparing end. A minus sign and leading zeros do pass, and the callers' range checks and
    // rebuilt names deal with those.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

// The number after "_" between a name's mark and its ".csv", 1 when there is none.
std::optional<int> number_after_mark(std::string_view rest) {
    if (!rest.ends_with(kCsv)) {
        return std::nullopt;
    }
    rest.remove_suffix(kCsv.size());
    if (rest.empty()) {
        // A written "_1" gives 1 as well, but backup_file_name leaves that number out, so such a
        // backup name fails the final comparison.
        return 1;
    }
    if (!rest.starts_with('_')) {
        return std::nullopt;
    }
    return number_of(rest.substr(1));
}

}  // namespace

std::optional<std::string> backup_base_name(std::string_view file_name) {
    constexpr std::string_view kMark = "备份";
    const std::size_t mark = file_name.rfind(kMark);
    // The last "_" before the mark is the one that counts, so the base name may hold others. With
    // the bar at 0 the base name would be empty, which is refused.
    const std::size_t bar = mark == std::string_view::npos ? mark : file_name.rfind('_', mark);
    if (bar == std::string_view::npos || bar == 0) {
        return std::nullopt;
    }
    const std::optional<int> number = number_after_mark(file_name.substr(mark + kMark.size()));
    if (!number || *number < 1 || *number > kMostBackupNumbers) {
        return std::nullopt;
    }
    const std::string base(file_name.substr(0, bar));
    // Hour, minute and second, each of one or two digits, run together.
    const std::string_view time = file_name.substr(bar + 1, mark - bar - 1);
    const auto part = [&](std::size_t from, std::size_t length, int most) -> std::optional<int> {
        // substr throws when it starts past the end, and an empty part is no number either.
        if (from >= time.size()) {
            return std::nullopt;
        }
        const std::optional<int> value = number_of(time.substr(from, length));
        return value && *value >= 0 && *value <= most ? value : std::nullopt;
    };
    // Without separators the split has to be tried. For "101112" the first three leave 112 as the
    // second, above 59, and only 10, 11, 12 passes. Where several splits fit, any will do, as the
    // base is the same for all.
    for (std::size_t hour_digits = 1; hour_digits <= 2; ++hour_digits) {
        for (std::size_t minute_digits = 1; minute_digits <= 2; ++minute_digits) {
            const std::size_t second_at = hour_digits + minute_digits;
            const std::optional<int> hour = part(0, hour_digits, 23);
            const std::optional<int> minute = part(hour_digits, minute_digits, 59);
            const std::optional<int> second = part(second_at, std::string_view::npos, 59);
            if (!hour || !minute || !second) {
                continue;
            }
            base::LocalTime made;
            made.hour = *hour;
            made.minute = *minute;
            made.second = *second;
            // Refuses padded times: "090507" reads as 9, 5, 7, but is rebuilt as "957".
            if (backup_file_name(base, made, *number) == file_name) {
                return base;
            }
        }
    }
    return std::nullopt;
}

bool is_run_report_name(std::string_view file_name) {
    const std::string_view mark = kReportEnding.substr(0, kReportEnding.size() - kCsv.size());
    const std::size_t at = file_name.rfind(mark);
    if (at == std::string_view::npos || at == 0) {
        return false;
    }
    const std::optional<int> number = number_after_mark(file_name.substr(at + mark.size()));
    // Unlike for backups, the number has no upper limit here.
    return number && *number >= 1 &&
           base::utf8_of(run_report_name(file_name.substr(0, at), *number)) == file_name;
}

}  // namespace picmove::engine
