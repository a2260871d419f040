/*
 * Turns a command line into checked inputs for the commands: parsed arguments first, then the rule
 * patterns, options and settings they lead to. Most steps write their own message to err and
 * return nullopt, so a caller only has to stop; the package check instead returns its reason for
 * the caller to print. Settings are read from the IniFile that the options step returns, so that
 * step comes first.
 */
#include "cli/cli_arguments.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "base/files/file_bytes.h"
#include "base/files/path_error.h"
#include "base/text/path_text.h"
#include "config/options_path.h"
#include "engine/rewrite/file_texts.h"
#include "net/network.h"
#include "rules/rule_fetch.h"
#include "rules/rule_list.h"

namespace picmove::cli {

bool has_flag(const PackageArguments& arguments, std::string_view flag) {
    return std::find(arguments.flags.begin(), arguments.flags.end(), flag) != arguments.flags.end();
}

std::optional<PackageArguments> parse_package_arguments(
    const std::vector<std::string>& args, const std::vector<std::string>& allowed_flags,
    const std::vector<std::string>& valued_options, std::string_view usage, std::ostream& err) {
    // The three shared options take a value in every command; valued_options adds those of the
    // calling command.
    const auto takes_value = [&valued_options](const std::string& arg) {
        return arg == "--options" || arg == "--rules" || arg == "--service" ||
               std::find(valued_options.begin(), valued_options.end(), arg) != valued_options.end();
    };
    PackageArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Switches are looked up first, so a name in both lists counts as a switch and takes no
        // value.
        if (std::find(allowed_flags.begin(), allowed_flags.end(), arg) != allowed_flags.end()) {
            parsed.flags.push_back(arg);
        } else if (takes_value(arg)) {
            if (i + 1 == args.size()) {
                err << "picmove-cli: " << arg << " 后面缺少参数\n";
                return std::nullopt;
            }
            // The value is taken as it stands, even when it begins with "--", and advancing i
            // keeps it from being read again as a package. An option given twice keeps its last
            // value.
            const std::string& value = args[++i];
            if (arg == "--options") {
                parsed.options = value;
            } else if (arg == "--rules") {
                parsed.rules = value;
            } else if (arg == "--service") {
                parsed.service = value;
            } else {
                parsed.values[arg] = value;
            }
        } else if (arg.starts_with("--")) {
            err << "picmove-cli: 无法识别的参数：" << arg << "\n";
            return std::nullopt;
        } else {
            // Only a leading "--" marks an option, so a name such as "-a.csv" is taken as a
            // package.
            parsed.packages.push_back(arg);
        }
    }
    // Checked after the loop, so the two options are refused together in whichever order they
    // came.
    if (parsed.rules && parsed.service) {
        err << "picmove-cli: --rules 与 --service 只能选一个\n";
        return std::nullopt;
    }
    if (parsed.packages.empty()) {
        err << usage;
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::vector<std::string>> rule_patterns_for(const PackageArguments& arguments,
                                                          std::string_view image_host,
                                                          std::ostream& err) {
    if (arguments.rules) {
        const Result<std::string> wire = base::read_file_bytes(base::utf8_path(*arguments.rules));
        if (!wire) {
            err << "picmove-cli: 无法读取规则文件：" << *arguments.rules << "（" << wire.reason()
                << "）\n";
            return std::nullopt;
        }
        return rules::rule_patterns(rules::split_rule_list(*wire));
    }
    if (arguments.service) {
        net::Network network({});
        const rules::FetchedRules fetched =
            rules::fetch_rule_list(network, *arguments.service, "picmove-cli");
        // An empty list counts as a failure, whatever led to it: the command does not fall back to
        // the built-in rules when a service was named.
        if (fetched.entries.empty()) {
            err << "picmove-cli: 无法从规则服务取得提取规则：" << *arguments.service << "（"
                << fetched.error << "）\n";
            return std::nullopt;
        }
        return rules::rule_patterns(fetched.entries);
    }
    return rules::default_rule_patterns(image_host);
}

Result<> readable_package(const std::filesystem::path& package, const std::string& shown) {
    const std::string unreadable = "无法读取数据包：" + shown;
    std::error_code error;
    if (!std::filesystem::is_regular_file(package, error)) {
        error = base::error_at(package, error);
        // A missing file says enough by its name; a name the system could not look up (too long,
        // a loop of links, a folder it may not search) says why.
        if (error && error != std::errc::no_such_file_or_directory &&
            error != std::errc::not_a_directory) {
            return Failure{engine::with_reason(unreadable, failure_of(error))};
        }
        return Failure{unreadable};
    }
    // A stream does not tell why opening failed, so errno is used. It is cleared first, or a value
    // left by an earlier call could be shown as the cause; if it stays 0, the message goes out
    // without a reason.
    errno = 0;
    if (!std::ifstream(package)) {
        // Copied at once, because the calls that build the message may change errno.
        const int opening = errno;
        return Failure{
            opening != 0
                ? engine::with_reason(unreadable, failure_of({opening, std::generic_category()}))
                : unreadable};
    }
    return {};
}

std::optional<config::IniFile> load_command_options(const std::optional<std::string>& named,
                                                    const std::filesystem::path& program_dir,
                                                    std::ostream& err) {
    const std::filesystem::path file = config::options_file_path(
        program_dir, named ? std::optional(base::utf8_path(*named)) : std::nullopt);
    // With an error code is_regular_file returns false instead of throwing. The code itself is not
    // looked at: a named file that cannot be examined is reported like one that is not there.
    std::error_code missing;
    // A file named on the command line that is not there is a mistake, not a wish for defaults.
    Result<config::IniFile> ini = !named || std::filesystem::is_regular_file(file, missing)
                                      ? config::IniFile::load(file)
                                      : Failure{"文件不存在或不是普通文件"};
    if (ini) {
        return std::move(*ini);
    }
    if (named) {
        err << "picmove-cli: 无法读取配置文件：" << *named << "（" << ini.reason() << "）\n";
        return std::nullopt;
    }
    // Only the program's own file gets here, so a first start without an options file runs on an
    // empty IniFile.
    return config::IniFile();
}

std::optional<config::Settings> command_settings(const config::IniFile& ini, std::ostream& err) {
    config::SettingsReading reading = config::read_checked_settings(ini);
    // All problems are printed before giving up, so the user can correct them in one go.
    for (const config::SettingProblem& problem : reading.problems) {
        err << "picmove-cli: 配置文件的" << config::problem_text(problem) << "，不会处理\n";
    }
    if (!reading.problems.empty()) {
        return std::nullopt;
    }
    return std::move(reading.settings);
}

}  // namespace picmove::cli
