#pragma once

// Listing: reading a package and turning it into address-list rows with the extraction rules.
// No window code here; the window runs it off its own thread, the command line directly.

#include <filesystem>
#include <string>
#include <vector>

#include "package/address_list.h"
#include "text/timestamp.h"

namespace picmove::package {

struct ListingSwitches {
    bool protected_pictures = false;  // also run the last rule
    bool tmall536 = false;            // decode 5.36 cells, strip "\" from candidates
};

struct ListingResult {
    bool package_read = false;  // false: missing or unreadable, listed as an empty package
    std::string package_text;   // GBK, as later rewritten and saved
    int row_count = 0;
};

// The text steps before matching: the special-code repair of "\" http", the 5.36 decoding when
// switched on, and the removal of "_.webp".
std::string prepare_package_text(std::string text, const ListingSwitches& switches,
                                 const text::LogSink& log);

// Runs the rules in order over the text and returns one row per candidate, duplicates included.
// A rule that does not compile or whose matching fails is skipped with a log line.
std::vector<std::string> match_rules(std::string_view text,
                                     const std::vector<std::string>& rule_patterns,
                                     const ListingSwitches& switches, const text::LogSink& log);

// Keeps the first of every exact row text; rows that differ only in letter case all stay.
void remove_duplicate_rows(std::vector<std::string>& rows);

// The whole listing of the package at path into list, with its log lines.
ListingResult list_package(const std::filesystem::path& path,
                           const std::vector<std::string>& rule_patterns,
                           const ListingSwitches& switches, const text::LogSink& log,
                           AddressList& list);

}  // namespace picmove::package
