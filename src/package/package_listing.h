#pragma once

// Listing: reading a package and turning it into address-list rows with the extraction rules.
// No window code here; the window runs it off its own thread, the command line directly.

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_sink.h"
#include "package/address_list.h"
#include "package/package_file.h"

namespace picmove::package {

struct ListingSwitches {
    bool protected_pictures = false;  // also run the last rule
    bool tmall536 = false;            // decode 5.36 cells, strip "\" from candidates
};

struct ListingResult {
    bool package_read = false;  // false: missing or unreadable, listed as an empty package
    std::string package_text;   // GB18030 (see PackageRead), as later rewritten and saved
    int row_count = 0;
    // The file holds more after its first zero byte than the package text: it must never be
    // saved over, or that part is gone.
    bool text_after_zero = false;
    // UTF-16 bytes that made no character (an odd last byte, half a surrogate pair) are not in
    // the package text: it must never be saved over the file either.
    bool decoded_whole = true;
    // The file as it was just before it was read, and how its text was stored; a run may save
    // only over that file, unchanged, and keeps every character of it.
    std::optional<PackageStamp> stamp;
    // A stop was asked for before the rules were through: the rows are incomplete and no run
    // may work on this listing.
    bool stopped = false;
};

// The log line of a package that holds more after a zero byte (UTF-8).
inline constexpr std::string_view kTextAfterZeroLine =
    "  "
    "注意：数据包在零字节之后还有内容，无法完整读取；为免丢失数据，不会处理和保存这个数据包！\r\n";

// The log line of a UTF-16 package whose bytes did not all make characters (UTF-8).
inline constexpr std::string_view kNotDecodedWholeLine =
    "  注意：数据包是UTF-16文件，但其中有无法识别的字节，无法完整读取；"
    "为免丢失数据，不会处理和保存这个数据包！\r\n";

// The log line of a listing that stopped before its end (UTF-8).
inline constexpr std::string_view kListingStoppedLine = "  已停止提取图片地址，列表未更新。\r\n";

// The text steps before matching: the special-code repair of "\" http", the 5.36 decoding when
// switched on with the repair once more over the decoded descriptions, and the removal of
// "_.webp".
std::string prepare_package_text(std::string text, const ListingSwitches& switches,
                                 const base::LogSink& log);

struct MatchedRows {
    std::vector<std::string> rows;
    bool stopped = false;  // the stop came before every rule had run to its end
};

// Runs the rules in order over the text and returns one row per candidate, duplicates included.
// A rule that does not compile or whose matching fails is skipped with a log line. A stop ends
// every rule at its next candidate.
MatchedRows match_rules(std::string_view text, const std::vector<std::string>& rule_patterns,
                        const ListingSwitches& switches, const base::LogSink& log,
                        std::stop_token stop = {});

// Keeps the first of every exact row text; rows that differ only in letter case all stay.
void remove_duplicate_rows(std::vector<std::string>& rows);

// The whole listing of the package at path into list, with its log lines. A stopped listing
// leaves the list empty.
ListingResult list_package(const std::filesystem::path& path,
                           const std::vector<std::string>& rule_patterns,
                           const ListingSwitches& switches, const base::LogSink& log,
                           AddressList& list, std::stop_token stop = {});

// The same listing for a caller that only reads its rows, as the command line prints them: each
// row, in list order, is handed to read_row after the row count's log line, as a view that holds
// until read_row returns. No row is made a text of its own: for close to a million rows that
// costs more fresh memory, and so more time, than the rest of the listing.
using RowReader = std::function<void(std::string_view row)>;
ListingResult read_package_rows(const std::filesystem::path& path,
                                const std::vector<std::string>& rule_patterns,
                                const ListingSwitches& switches, const base::LogSink& log,
                                const RowReader& read_row, std::stop_token stop = {});

}  // namespace picmove::package
