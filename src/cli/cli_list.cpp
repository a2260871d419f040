#include "cli/cli_list.h"

#include <algorithm>
#include <optional>

#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "base/text/timestamp.h"
#include "cli/cli_arguments.h"
#include "cli/package_inputs.h"
#include "config/ini_file.h"
#include "config/moving_config.h"
#include "config/settings.h"
#include "package/package_listing.h"

namespace picmove::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitUnreadablePackage = 2;

// Rows go out in writes of about this many bytes: close to a million rows, each written alone,
// cost more than the listing that found them.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// The rows in UTF-8, one a line, each after a prefix, gathered in one buffer (kept from one
// package to the next, so that its memory is fresh only once) and written a chunk at a time.
class RowPrinter {
  public:
    explicit RowPrinter(std::ostream& out) : out_(out) { chunk_.reserve(kChunk + kChunk / 4); }

    void print(std::string_view prefix, std::string_view row) {
        chunk_.append(prefix);
        conversion_.append(row, chunk_);
        chunk_ += '\n';
        if (chunk_.size() >= kChunk) {
            flush();
        }
    }

    void flush() {
        out_.write(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
        chunk_.clear();
    }

  private:
    std::ostream& out_;
    base::GbkToUtf8 conversion_;
    std::string chunk_;
};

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
        const auto ini = config::IniFile::load(base::utf8_path(*parsed->options));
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
    const base::LogSink log = [&err](std::string_view message) {
        err << base::log_line(base::current_local_time(), message);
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
    RowPrinter printer(out);
    int exit_code = kExitOk;
    for (const PackageInput& input : packages) {
        if (const Result<> readable = readable_package(input.file, input.shown); !readable) {
            err << "picmove-cli: " << readable.reason() << "\n";
            exit_code = kExitUnreadablePackage;
            continue;
        }
        const std::string prefix = several ? input.shown + '\t' : "";
        const package::ListingResult result =
            package::read_package_rows(input.file, *patterns, switches, log,
                                       [&](std::string_view row) { printer.print(prefix, row); });
        printer.flush();
        if (!result.package_read) {
            err << "picmove-cli: 无法读取数据包：" << input.shown << "\n";
            exit_code = kExitUnreadablePackage;
        }
    }
    out.flush();
    return exit_code;
}

}  // namespace picmove::cli
