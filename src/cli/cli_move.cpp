/*
 * Runs one package through the whole move from the console. Options and rules are read first, then
 * the package is listed into rows and text, and a ProcessingRun works on these while the calling
 * thread shows progress and watches for Ctrl+C. Log lines and progress go to err; out receives
 * just the final totals and an optional note. The exit code tells whether the package was saved,
 * not whether every picture succeeded.
 */
#include "cli/cli_move.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "cli/console_report.h"
#include "cli/platform.h"
#include "config/ini_file.h"
#include "config/moving_config.h"
#include "config/options_path.h"
#include "config/settings.h"
#include "engine/completion_texts.h"
#include "engine/package_text.h"
#include "engine/processing_run.h"
#include "engine/run_progress.h"
#include "net/network.h"
#include "package/memory_address_list.h"
#include "package/package_file.h"
#include "package/package_listing.h"
#include "service/rule_list.h"
#include "text/encoding.h"

namespace picmove::cli {
namespace {

constexpr int kExitSaved = 0;
// Also the code for wrong arguments and for an options or rules file that cannot be read.
constexpr int kExitNotSaved = 1;
constexpr int kExitUnreadablePackage = 2;

// The length of one wait in follow, and so roughly how often progress is redrawn and how long a
// Ctrl+C can go unnoticed.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

struct MoveArguments {
    std::string package;
    std::optional<std::string> options;
    std::optional<std::string> rules;
};

std::optional<MoveArguments> parse(const std::vector<std::string>& args, std::ostream& err) {
    MoveArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--options" || arg == "--rules") {
            if (i + 1 == args.size()) {
                err << "picmove-cli: " << arg << " 需要一个文件路径\n";
                return std::nullopt;
            }
            (arg == "--options" ? parsed.options : parsed.rules) = args[++i];
        } else if (arg.starts_with("--") || !parsed.package.empty()) {
            // A second package name ends up here too, since one run handles a single package.
            err << "picmove-cli: 无法识别的参数：" << arg << "\n";
            return std::nullopt;
        } else {
            parsed.package = arg;
        }
    }
    if (parsed.package.empty()) {
        err << kMoveUsage;
        return std::nullopt;
    }
    return parsed;
}

// Binary mode keeps the bytes as they are, line ends included. A file that cannot be opened gives
// nullopt, while an empty one gives an empty string, so the caller can tell them apart.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The run's options as the "设置" page would show them after loading the file; uploading is the
// window's business.
config::MovingOptions moving_options(const config::StoredOptions& stored) {
    config::MovingOptions options;
    // An options file without a failure policy gives policy 0.
    options.failure_policy = stored.failure_policy.value_or(0);
    options.backup = stored.backup;
    options.links = stored.links;
    // The stored link is UTF-8 and the run's options hold it in GBK, so it is converted here.
    options.replacement_link = text::utf8_to_gbk(stored.replacement_link);
    options.clear_main_image_links = stored.clear_main_image_links;
    options.clear_alt_texts = stored.clear_alt_texts;
    options.delete_protected_pictures = stored.delete_protected_pictures;
    options.tmall536 = stored.tmall536;
    return options;
}

std::string utf8_of(const std::filesystem::path& path) {
    // u8string gives char8_t elements, which do not convert to std::string, so the bytes are
    // copied one by one.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Waits for the end of the run, showing its progress; the first Ctrl+C stops it with a save.
engine::RunEnd follow(engine::ProcessingRun& run, ConsoleReport& report) {
    bool stop_asked = false;
    for (;;) {
        // A wait that runs out gives no end, and the loop goes on to check for Ctrl+C and redraw.
        // When the end comes, the progress line is cleared first so that later output does not run
        // into it.
        if (const auto end = report.wait_end(kProgressEvery)) {
            report.clear_progress();
            return *end;
        }
        // The stop is asked for once, however often the loop comes round. The loop then keeps
        // waiting, because the result of the save arrives with the run's end.
        if (interrupted() && !stop_asked) {
            stop_asked = true;
            run.stop(engine::ProcessingRun::StopChoice::save);
        }
        report.show_progress(engine::progress_text(run.counts(), run.elapsed()));
    }
}

}  // namespace

int run_move(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
             std::ostream& out, std::ostream& err) {
    const std::optional<MoveArguments> parsed = parse(args, err);
    if (!parsed) {
        return kExitNotSaved;
    }
    const std::filesystem::path options_file = config::options_file_path(
        program_dir, parsed->options.has_value() ? std::optional<std::filesystem::path>(
                                                       std::filesystem::path(*parsed->options))
                                                 : std::nullopt);
    std::error_code missing;
    // A file named on the command line that is not there is a mistake, not a wish for defaults.
    std::optional<config::IniFile> ini;
    // The program's own file is tried without a check, since its absence is allowed.
    if (!parsed->options || std::filesystem::is_regular_file(options_file, missing)) {
        ini = config::IniFile::load(options_file);
    }
    if (!ini && parsed->options) {
        err << "picmove-cli: 无法读取配置文件：" << *parsed->options << "\n";
        return kExitNotSaved;
    }
    // Reached only when no file was named: an empty IniFile stands in for the program's own.
    if (!ini) {
        ini.emplace();
    }
    const config::Settings settings = config::read_settings(*ini);
    config::LiveOptions options(moving_options(config::read_moving_config(*ini)));

    std::vector<std::string> patterns;
    if (parsed->rules) {
        const auto wire = read_file(*parsed->rules);
        if (!wire) {
            err << "picmove-cli: 无法读取规则文件：" << *parsed->rules << "\n";
            return kExitNotSaved;
        }
        patterns = service::rule_patterns(service::split_rule_list(*wire));
    } else {
        patterns = service::default_rule_patterns(settings.image_host);
    }

    std::error_code error;
    // Made absolute because the directory and base name for the run are derived from this path
    // further down.
    const std::filesystem::path package_path =
        std::filesystem::absolute(std::filesystem::path(parsed->package), error);
    // Being a regular file does not mean it may be read, so it is also opened once. The tests run
    // left to right and stop at the first that fails, so a path that could not be made absolute is
    // not looked up.
    if (error || !std::filesystem::is_regular_file(package_path, error) ||
        !std::ifstream(package_path)) {
        err << "picmove-cli: 无法读取数据包：" << parsed->package << "\n";
        return kExitUnreadablePackage;
    }

    // Declared before the log sink and the run, which both refer to it, so that it outlives them.
    ConsoleReport report(err, standard_error_is_terminal());
    const text::LogSink log = [&report](std::string_view message) { report.log(message); };
    // A snapshot for the listing: the same two switches decide which rows are found and are part
    // of the options handed to the run.
    const config::MovingOptions initial = options.current();
    package::MemoryAddressList list;
    package::ListingResult listing = package::list_package(
        package_path, patterns, {initial.delete_protected_pictures, initial.tmall536}, log, list);
    if (!listing.package_read) {
        err << "picmove-cli: 无法读取数据包：" << parsed->package << "\n";
        return kExitUnreadablePackage;
    }

    const package::PackageChoice choice = package::choose_package(utf8_of(package_path));
    // The text is moved out of listing, so listing.package_text must not be used after this.
    engine::PackageText package(std::move(listing.package_text));
    net::NetworkSettings network_settings;
    network_settings.ca_bundle = settings.ca_bundle;
    net::Network network(network_settings);

    catch_interrupt();
    engine::RunEnd end;
    {
        // The block destroys the run before the results are printed. The objects passed to it are
        // declared outside and outlive it, and end is declared outside so that the result
        // survives.
        engine::ProcessingRun run({list.rows(),
                                   {package_path, choice.directory, choice.base_name},
                                   package,
                                   options,
                                   network,
                                   report,
                                   {}});
        run.start();
        end = follow(run, report);
    }

    // The failure policy is read from the live options after the run has ended, not from the
    // snapshot taken before listing.
    const engine::CompletionTexts texts =
        engine::completion_texts(end.counts, false, options.current().failure_policy);
    out << texts.total << '\n' << texts.done << '\n' << texts.failed << '\n';
    if (!texts.note.empty()) {
        out << texts.note << '\n';
    }
    out.flush();
    // A run stopped by Ctrl+C also returns 0 if its save succeeded. Without a save result, or with
    // a failed one, the code is 1.
    return end.save && end.save->saved ? kExitSaved : kExitNotSaved;
}

}  // namespace picmove::cli
