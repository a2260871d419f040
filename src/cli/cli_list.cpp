#include "cli/cli_list.h"

#include <algorithm>
#include <optional>

#include "cli/cli_arguments.h"
#include "cli/package_inputs.h"
#include "config/ini_file.h"
#include "config/moving_config.h"
#include "config/settings.h"
#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "text/encoding.h"
#include "text/timestamp.h"

namespace picmove::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitUnreadablePackage = 2;

}  // namespace

int run_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::optional<PackageArguments> parsed =
        parse_package_arguments(args, {"--protected", "--tmall536"}, {}, kListUsage, err);
    if (!parsed) {
        return kExitUsage;
    }
    package::ListingSwitches switches;
    switches.protected_pictures = has_flag(*parsed, "--protected");
    switches.tmall536 = has_flag(*parsed, "--tmall536");
    config::Settings settings;
    if (parsed->options) {
        const auto ini = config::IniFile::load(*parsed->options);
        if (!ini) {
            err << "picmove-cli: 无法读取配置文件：" << *parsed->options << "\n";
            return kExitUsage;
        }
        const config::StoredOptions stored = config::read_moving_config(*ini);
        switches.protected_pictures |= stored.delete_protected_pictures;
        switches.tmall536 |= stored.tmall536;
        settings = config::read_settings(*ini);
    }
    const auto patterns = rule_patterns_for(*parsed, settings.image_host, err);
    if (!patterns) {
        return kExitUsage;
    }
    const text::LogSink log = [&err](std::string_view message) {
        err << text::log_line(text::current_local_time(), message);
    };
    const PackageInputs inputs = packages_of(parsed->packages, false);
    name_skipped(inputs, err);
    const std::vector<PackageInput>& packages = inputs.packages;
    if (packages.empty()) {
        err << "picmove-cli: 文件夹中没有数据包（.csv 文件）\n";
        return kExitUsage;
    }
    // With several packages each row says whose it is.
    const bool several = packages.size() > 1;
    int exit_code = kExitOk;
    for (const PackageInput& input : packages) {
        if (const Result<> readable = readable_package(input.file, input.shown); !readable) {
            err << "picmove-cli: " << readable.reason() << "\n";
            exit_code = kExitUnreadablePackage;
            continue;
        }
        package::MemoryAddressList list;
        const package::ListingResult result =
            package::list_package(input.file, *patterns, switches, log, list);
        if (!result.package_read) {
            err << "picmove-cli: 无法读取数据包：" << input.shown << "\n";
            exit_code = kExitUnreadablePackage;
            continue;
        }
        for (const auto& row : list.rows()) {
            if (several) {
                out << input.shown << '\t';
            }
            out << text::gbk_to_utf8(row) << '\n';
        }
    }
    out.flush();
    return exit_code;
}

}  // namespace picmove::cli
