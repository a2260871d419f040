#pragma once

// Telling the files the program writes beside a package by their names: its backups and its run
// reports. A name counts only when the function that makes such names makes it again from the
// parts read out of it, so that what is told and what is written cannot part.

#include <optional>
#include <string>
#include <string_view>

namespace picmove::engine {

// The base name a backup's file name (UTF-8) was made for by backup_file_name, at any time of a
// day and with any number saving gives; nothing for any other name.
std::optional<std::string> backup_base_name(std::string_view file_name);

// Whether a file name (UTF-8) is one run_report_name makes, for some base name and number.
bool is_run_report_name(std::string_view file_name);

}  // namespace picmove::engine
