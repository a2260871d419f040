#include "cli/cli_list.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "config/ini_file.h"
#include "net/network.h"
#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "service/rule_fetch.h"
#include "service/rule_list.h"
#include "text/encoding.h"

namespace picmove::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitUnreadablePackage = 2;

struct ListArguments {
    std::string package;
    std::optional<std::string> options;
    std::optional<std::string> rules;
    std::optional<std::string> service;  // base address of a running rule service
    package::ListingSwitches switches;
};

std::optional<ListArguments> parse(const std::vector<std::string>& args, std::ostream& err) {
    ListArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--protected") {
            parsed.switches.protected_pictures = true;
        } else if (arg == "--tmall536") {
            parsed.switches.tmall536 = true;
        } else if (arg == "--options" || arg == "--rules" || arg == "--service") {
            if (i + 1 == args.size()) {
                err << "picmove-cli: " << arg << " 后面缺少参数\n";
                return std::nullopt;
            }
            (arg == "--options" ? parsed.options
             : arg == "--rules" ? parsed.rules
                                : parsed.service) = args[++i];
        } else if (arg.starts_with("--") || !parsed.package.empty()) {
            err << "picmove-cli: 无法识别的参数：" << arg << "\n";
            return std::nullopt;
        } else {
            parsed.package = arg;
        }
    }
    if (parsed.rules && parsed.service) {
        err << "picmove-cli: --rules 与 --service 只能选一个\n";
        return std::nullopt;
    }
    if (parsed.package.empty()) {
        err << kListUsage;
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

int run_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<ListArguments> parsed = parse(args, err);
    if (!parsed) {
        return kExitUsage;
    }
    if (parsed->options) {
        const auto ini = config::IniFile::load(*parsed->options);
        if (!ini) {
            err << "picmove-cli: 无法读取配置文件：" << *parsed->options << "\n";
            return kExitUsage;
        }
        parsed->switches.protected_pictures |= ini->value("DL_PIC", "qchd") == "1";
        parsed->switches.tmall536 |= ini->value("DL_PIC", "tmsj") == "1";
    }
    std::vector<std::string> patterns;
    if (parsed->rules) {
        const auto wire = read_file(*parsed->rules);
        if (!wire) {
            err << "picmove-cli: 无法读取规则文件：" << *parsed->rules << "\n";
            return kExitUsage;
        }
        patterns = service::rule_patterns(service::split_rule_list(*wire));
    } else if (parsed->service) {
        net::Network network({});
        const service::FetchedRules fetched =
            service::fetch_rule_list(network, *parsed->service, "picmove-cli");
        if (fetched.entries.empty()) {
            err << "picmove-cli: 无法从规则服务取得提取规则：" << *parsed->service << "（"
                << fetched.error << "）\n";
            return kExitUsage;
        }
        patterns = service::rule_patterns(fetched.entries);
    } else {
        patterns = service::default_rule_patterns();
    }

    const std::filesystem::path package_path(parsed->package);
    std::error_code error;
    if (!std::filesystem::is_regular_file(package_path, error) || !std::ifstream(package_path)) {
        err << "picmove-cli: 无法读取数据包：" << parsed->package << "\n";
        return kExitUnreadablePackage;
    }

    const text::LogSink log = [&err](std::string_view message) {
        err << text::log_line(text::current_local_time(), message);
    };
    package::MemoryAddressList list;
    const package::ListingResult result =
        package::list_package(package_path, patterns, parsed->switches, log, list);
    if (!result.package_read) {
        err << "picmove-cli: 无法读取数据包：" << parsed->package << "\n";
        return kExitUnreadablePackage;
    }
    for (const auto& row : list.rows()) {
        out << text::gbk_to_utf8(row) << '\n';
    }
    out.flush();
    return kExitOk;
}

}  // namespace picmove::cli
