#include "cli/move/cli_move.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "base/log_sink.h"
#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "cli/cli_arguments.h"
#include "cli/move/console_report.h"
#include "cli/move/cookie_jar.h"
#include "cli/move/host_table.h"
#include "cli/move/move_summary.h"
#include "cli/move/report_files.h"
#include "cli/move/window_login.h"
#include "cli/package_inputs.h"
#include "cli/platform.h"
#include "config/ini_file.h"
#include "config/moving_config.h"
#include "config/settings.h"
#include "engine/report/completion_texts.h"
#include "engine/report/run_report.h"
#include "engine/rewrite/package_text.h"
#include "engine/run/network_limits.h"
#include "engine/run/processing_run.h"
#include "engine/run/run_progress.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "imagespace/upload/image_space_upload.h"
#include "imagespace/upload/picture_upload.h"
#include "imagespace/upload/protection_check.h"
#include "ledger/upload_ledger.h"
#include "net/network.h"
#include "package/memory_address_list.h"
#include "package/package_file.h"
#include "package/package_listing.h"
#include "package/package_place.h"

namespace picmove::cli {
namespace {

constexpr int kExitSaved = 0;
constexpr int kExitNotSaved = 1;
constexpr int kExitUnreadablePackage = 2;

constexpr auto kProgressEvery = std::chrono::milliseconds(250);

// The run's options as the "设置" page would show them after loading the file, with the upload
// box ticked when the command line asks to upload.
config::MovingOptions moving_options(const config::StoredOptions& stored, bool upload) {
    config::MovingOptions options;
    options.failure_policy = stored.failure_policy.value_or(config::FailurePolicy::none);
    config::apply_page_options(stored, options);
    options.upload = upload;
    return options;
}

// What a run that uploads uses for the whole process: one uploader, which keeps the pace, and one
// protection check, which keeps its item id, behind the upload step of every row.
struct ImageSpaceRun {
    ImageSpaceRun(net::Network& network, const imagespace::Marketplace& market,
                  imagespace::Session& session, const config::OptionsView& options)
        : uploader(network, market),
          check(network, market, session),
          step(network, market, session, uploader, check, options) {}

    imagespace::PictureUploader uploader;
    imagespace::ProtectionCheck check;
    imagespace::ImageSpaceUpload step;
};

// Waits for the end of the run, showing its progress. The first stop signal stops the run with a
// save; the ones after it, and any during the save at the run's end, wait for the save. A login
// that the marketplace no longer takes stops the run with a save as well: only the window can
// log in anew.
engine::RunEnd follow(engine::ProcessingRun& run, ConsoleReport& report) {
    int signals_handled = 0;
    bool stop_asked = false;
    bool told_to_wait = false;
    for (;;) {
        if (auto end = report.wait_end(kProgressEvery)) {
            report.clear_progress();
            return std::move(*end);
        }
        if (report.login_has_expired() && !stop_asked) {
            stop_asked = true;
            static_cast<void>(run.stop(engine::ProcessingRun::StopChoice::save));
        }
        const int signals = stop_signals_seen();
        if (signals > signals_handled) {
            signals_handled = signals;
            const bool stopping = !stop_asked && run.stop(engine::ProcessingRun::StopChoice::save);
            stop_asked = true;
            if (!stopping && !told_to_wait) {
                told_to_wait = true;
                report.log("  正在保存数据包，保存完毕后自动退出，请稍候……\r\n");
            }
        }
        report.show_progress(engine::progress_text(run.counts(), run.elapsed(), run.moving(),
                                                   run.in_hand_may_take()));
    }
}

// The ledger of the window's uploads; nothing, after a line on err, when it cannot be used: the
// run then uploads every picture.
std::optional<ledger::UploadLedger> open_upload_ledger(const std::filesystem::path& data_folder,
                                                       std::ostream& err) {
    Result<ledger::UploadLedger> opened =
        ledger::UploadLedger::open(data_folder / "uploads.sqlite");
    if (!opened) {
        err << "picmove-cli: 上传记录无法使用（" << opened.reason()
            << "），本次处理不查找以前上传过的图片\n";
        return std::nullopt;
    }
    if (const auto& aside = opened->set_aside()) {
        err << "picmove-cli: 上传记录文件已损坏，已移到 " << base::utf8_of(*aside)
            << "，重新开始记录\n";
    }
    return std::move(*opened);
}

// What every package of one command shares: the options, the rules, one network with its cookie
// store, and for uploads one session, upload step and ledger.
struct MoveCommand {
    const config::Settings& settings;
    const std::vector<std::string>& patterns;
    config::LiveOptions& options;
    net::Network& network;
    ImageSpaceRun* image_space = nullptr;
    ReportFiles& reports;
};

// One package's run from its listing to its save, with its figures on out.
PackageOutcome move_package(const PackageInput& input, const MoveCommand& command,
                            std::ostream& out, std::ostream& err) {
    const auto started = std::chrono::steady_clock::now();
    PackageOutcome outcome;
    outcome.package = input.shown;
    const auto refuse = [&](int exit_code, const std::string& reason) {
        err << "picmove-cli: " << reason << "\n";
        outcome.exit_code = exit_code;
        outcome.saved = reason;
        outcome.time = std::chrono::steady_clock::now() - started;
        return outcome;
    };
    if (const Result<> readable = readable_package(input.file, input.shown); !readable) {
        return refuse(kExitUnreadablePackage, readable.reason());
    }
    const std::string unreadable = "无法读取数据包：" + input.shown;
    std::error_code error;
    // With one separator throughout: the place of the package's pictures and backups is what
    // stands before the last of them, and Windows takes a slash as well as a backslash.
    std::filesystem::path package_path = std::filesystem::absolute(input.file, error);
    if (error) {
        return refuse(kExitUnreadablePackage, unreadable);
    }
    package_path.make_preferred();

    ConsoleReport report(err, standard_error_is_terminal());
    const base::LogSink log = [&report](std::string_view message) { report.log(message); };
    const config::MovingOptions initial = command.options.current();
    package::MemoryAddressList list;
    package::ListingResult listing =
        package::list_package(package_path, command.patterns,
                              {initial.delete_protected_pictures, initial.tmall536}, log, list);
    if (!listing.package_read) {
        return refuse(kExitUnreadablePackage, unreadable);
    }
    if (listing.text_after_zero) {
        return refuse(kExitUnreadablePackage,
                      "数据包在零字节之后还有内容，无法完整读取，不会处理和保存：" + input.shown);
    }
    if (!listing.decoded_whole) {
        return refuse(kExitUnreadablePackage,
                      "数据包是UTF-16文件，但其中有无法识别的字节，无法完整读取，不会处理和保存：" +
                          input.shown);
    }

    package::PackagePlace place = package::choose_package(base::utf8_of(package_path));
    place.file = package_path;
    const Result<std::optional<std::filesystem::path>> report_file =
        command.reports.for_package(place);
    if (!report_file) {
        return refuse(kExitNotSaved, report_file.reason());
    }
    if (const Result<> startable =
            engine::check_run_start(place, listing.stamp, command.options.current());
        !startable) {
        return refuse(kExitNotSaved, startable.reason());
    }
    engine::PackageText package(std::move(listing.package_text));
    engine::RunEnd end;
    {
        const engine::RunHooks hooks{command.image_space ? &command.image_space->step : nullptr};
        engine::ProcessingRun run({list.release_rows(), place, package, command.options,
                                   command.network, report, hooks, *report_file},
                                  listing.stamp);
        run.start();
        end = follow(run, report);
    }

    const engine::CompletionTexts texts = engine::completion_texts(
        end, command.options.current().upload, command.options.current().failure_policy);
    out << texts.total << '\n' << texts.done << '\n' << texts.failed << '\n';
    if (!texts.note.empty()) {
        out << texts.note << '\n';
    }
    print_hosts(end.hosts, out);
    if (end.report && *end.report) {
        out << "搬家报告：" << base::utf8_of(**end.report) << '\n';
    }
    out.flush();
    outcome.rows = end.counts.row_total;
    for (std::size_t row = 0; row < end.rows.size(); ++row) {
        outcome.moved += engine::is_moved(end.rows.outcome(row)) ? 1 : 0;
        outcome.failed += end.rows.outcome(row) == engine::RowOutcome::failed ? 1 : 0;
    }
    outcome.time = std::chrono::steady_clock::now() - started;
    const bool saved = end.save && *end.save;
    if (report.login_has_expired()) {
        err << "picmove-cli: 图片空间不再接受这次登录，"
            << (saved ? "已保存完成的部分" : "完成的部分也没能保存")
            << "；请在窗口程序里重新登录图片空间后再运行\n";
        outcome.exit_code = kExitNotSaved;
        outcome.saved = saved      ? "部分保存（图片空间不再接受登录）"
                        : end.save ? end.save->reason()
                                   : "未保存";
        outcome.saved_in_part = saved;
        outcome.ends_command = true;
        return outcome;
    }
    outcome.ends_command = end.kind != engine::RunEndKind::completed;
    if (saved) {
        outcome.exit_code = kExitSaved;
        outcome.saved = end.kind == engine::RunEndKind::completed ? "已保存" : "已保存（中途停止）";
    } else {
        outcome.exit_code = kExitNotSaved;
        outcome.saved = end.save ? end.save->reason() : "未保存";
    }
    return outcome;
}

}  // namespace

int run_move(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
             std::ostream& out, std::ostream& err) {
    const std::optional<PackageArguments> parsed = parse_package_arguments(
        args, {"--upload", "--upload-again", "--no-report", "--recursive"},
        {"--folder", "--public", "--watermark", "--report"}, kMoveUsage, err);
    if (!parsed) {
        return kExitNotSaved;
    }
    const Result<std::optional<UploadChoice>> upload = upload_choice_of(*parsed);
    if (!upload) {
        err << "picmove-cli: " << upload.reason() << "\n" << kMoveUsage;
        return kExitNotSaved;
    }
    const std::optional<config::IniFile> ini =
        load_command_options(parsed->options, program_dir, err);
    if (!ini) {
        return kExitNotSaved;
    }
    if (parsed->options && !config::names_failure_policy(*ini)) {
        const std::optional<std::string> fall = ini->value("DL_PIC", "fall");
        err << "picmove-cli: 配置文件"
            << (fall ? "的图片下载失败处理方式（DL_PIC 节的 fall=" + base::gbk_to_utf8(*fall) +
                           "）不是 1、2 或 3"
                     : std::string("没有设置图片下载失败处理方式（DL_PIC 节的 fall）"))
            << "，为免误删图片地址，不会处理：" << *parsed->options << "\n";
        return kExitNotSaved;
    }
    const std::optional<config::Settings> checked = command_settings(*ini, err);
    if (!checked) {
        return kExitNotSaved;
    }
    const config::Settings& settings = *checked;
    config::LiveOptions options(
        moving_options(config::read_moving_config(*ini), upload->has_value()));

    const auto patterns = rule_patterns_for(*parsed, settings.image_host, err);
    if (!patterns) {
        return kExitNotSaved;
    }
    const bool recursive = has_flag(*parsed, "--recursive");
    const PackageInputs inputs = packages_of(parsed->packages, recursive);
    const std::vector<PackageInput>& packages = inputs.packages;
    // One package given as a file keeps the output of a single run; a folder or several files
    // get the summary.
    std::error_code not_a_folder;
    const bool several =
        packages.size() > 1 ||
        std::filesystem::is_directory(base::utf8_path(parsed->packages.front()), not_a_folder);
    if (const Result<> reports = check_report_choice(*parsed, several); !reports) {
        err << "picmove-cli: " << reports.reason() << "\n";
        return kExitNotSaved;
    }
    name_skipped(inputs, err);
    if (packages.empty()) {
        err << "picmove-cli: 文件夹中没有数据包（.csv 文件）\n";
        return kExitNotSaved;
    }

    net::NetworkSettings network_settings = engine::network_settings(settings);
    std::optional<std::filesystem::path> jar;
    if (*upload) {
        jar = window_login_jar(err);
        if (!jar) {
            return kExitNotSaved;
        }
        network_settings.cookie_jar = *jar;
        network_settings.session_cookies_from_jar = true;
    }
    net::Network network(network_settings);
    // The session, like the window's, lives as long as the process.
    imagespace::Session session;
    // The window's ledger, beside its cookie store; it outlives the upload step that uses it.
    std::optional<ledger::UploadLedger> uploads;
    std::optional<ImageSpaceRun> image_space;
    if (*upload) {
        report_unwritable_jar(network.cookie_store(), err);
        const imagespace::Marketplace market = imagespace::marketplace_of(settings);
        if (!confirm_upload_session(network, market, **upload, session, err)) {
            return kExitNotSaved;
        }
        image_space.emplace(network, market, session, options);
        // A run that takes no earlier upload still records its own, for the next run.
        uploads = open_upload_ledger(jar->parent_path(), err);
        image_space->step.use_ledger(
            uploads ? &*uploads : nullptr, settings.account_cookie,
            settings.reuse_uploads != 0 && !has_flag(*parsed, "--upload-again"));
    }

    catch_stop_signals();
    ReportFiles reports(*parsed, several);
    const MoveCommand command{
        settings, *patterns, options, network, image_space ? &*image_space : nullptr, reports};
    std::vector<PackageOutcome> outcomes;
    for (const PackageInput& input : packages) {
        if ((!outcomes.empty() && outcomes.back().ends_command) || stop_signals_seen() > 0) {
            outcomes.push_back(not_started(input.shown));
            continue;
        }
        if (several) {
            out << "数据包：" << input.shown << '\n';
        }
        outcomes.push_back(move_package(input, command, out, err));
    }
    if (several) {
        print_summary(outcomes, out);
        out.flush();
    }
    return command_exit_code(outcomes);
}

}  // namespace picmove::cli
