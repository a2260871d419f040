#pragma once

// What the commands share: the package and its options on the command line, the extraction rules
// they name, and the check that the package can be read.

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/ini_file.h"
#include "config/settings.h"

namespace picmove::cli {

struct PackageArguments {
    std::vector<std::string> packages;   // the names given, in their order: at least one
    std::optional<std::string> options;  // --options PATH
    std::optional<std::string> rules;    // --rules FILE: a rule list in the service's wire form
    std::optional<std::string> service;  // --service URL: base address of a running rule service
    std::vector<std::string> flags;      // the switches given, of those the command allows
    // The options given with their values, of those the command allows that take one.
    std::map<std::string, std::string> values;
};

// Whether the switch was given.
bool has_flag(const PackageArguments& arguments, std::string_view flag);

// Reads the arguments after the command's name: allowed_flags are switches, valued_options take
// the argument after them. nullopt after a message on err (the usage when no package is named).
std::optional<PackageArguments> parse_package_arguments(
    const std::vector<std::string>& args, const std::vector<std::string>& allowed_flags,
    const std::vector<std::string>& valued_options, std::string_view usage, std::ostream& err);

// The extraction rules of --rules or --service, else the built-in ones. nullopt after a message
// on err.
std::optional<std::vector<std::string>> rule_patterns_for(const PackageArguments& arguments,
                                                          std::string_view image_host,
                                                          std::ostream& err);

// Why the package cannot be read, naming it as shown (UTF-8): it is missing, no file, or cannot
// be opened.
Result<> readable_package(const std::filesystem::path& package, const std::string& shown);

// The options file a command reads: the one named by --options, which must be there and
// readable, else the program's own, whose absence or unreadability gives the defaults. nullopt
// after a message on err.
std::optional<config::IniFile> load_command_options(const std::optional<std::string>& named,
                                                    const std::filesystem::path& program_dir,
                                                    std::ostream& err);

// The SETTINGS of the options file. nullopt after a message on err for each number out of its
// range: a limit the seller mistyped would otherwise fail every picture or guard none.
std::optional<config::Settings> command_settings(const config::IniFile& ini, std::ostream& err);

}  // namespace picmove::cli
