#pragma once

// Saving the processed package: the optional backup, the write, and the two ways a run ends in a
// save (its completion and a stop answered "是"), with their log lines.
//
// Saving never loses the package: the backup is a whole copy or none, and the save does not go
// ahead without the backup the seller asked for; and the new text goes to a new file in the
// package folder that is flushed and then renamed over the package, so the package file holds
// either the old or the new text at every moment. A failed write leaves the old package. The new
// file has no name until just before the rename; one that a killed save left under a temporary
// name ("<package file name>.saving-...") goes at the next save of the same package.
//
// A package that was replaced or changed on disk while the run went on is the seller's newer work:
// it is left alone, and the run's text goes beside it as "<package file name>.moved-<YYYYMMDD-
// HHMMSS>", written the same way, so that nothing takes it for a package.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/files/durable_file.h"
#include "base/log_sink.h"
#include "base/result.h"
#include "base/text/timestamp.h"
#include "engine/rewrite/cleanup_passes.h"
#include "engine/rewrite/package_backup.h"
#include "engine/rewrite/package_text.h"
#include "package/package_file.h"
#include "package/package_place.h"

namespace picmove::engine {

// What saving reads from the "配置" page at the moment it saves.
struct SaveSwitches {
    bool backup = false;    // "自动备份"
    bool tmall536 = false;  // re-encode Assistant 5.36 cells
    CleanupSwitches cleanup;
};

// What a save that went through leaves.
struct SavedPackage {
    std::optional<std::filesystem::path> backup;  // when a backup was made
    // The package file just after our save, so that a later run may save over it again.
    std::optional<package::PackageStamp> stamp;
};
// The saved package, or why it was not saved (UTF-8). A package changed meanwhile is not saved
// either; set_aside then names the file beside it that holds the run's text (empty otherwise).
struct [[nodiscard]] SaveResult : Result<SavedPackage> {
    using Result<SavedPackage>::Result;
    std::filesystem::path set_aside{};
};

// Where saving has got to; a test hook may end the process at any of these.
enum class SaveStage {
    backup_part_copied,
    backup_made,
    part_written,
    written,
    named,
    replaced,
    set_aside,  // the text named beside a package changed meanwhile
};
using SaveFaultHook = std::function<void(SaveStage)>;

// The ending of the set-aside file's name, before its date and time.
inline constexpr std::string_view kSetAsideEnding = ".moved-";

// Why a package that another program holds open (Windows) is not saved; its text goes beside it
// as beside a package changed meanwhile.
inline constexpr std::string_view kHeldOpen =
    "数据包正被其他程序打开（例如 Excel），请关闭后再保存";

// Backup, write, result line ("  文件保存成功！" or "  文件保存失败！" with the reason). A package
// path that is a symbolic link saves into the file it leads to; a read-only package is not saved.
// The text (GB18030) goes as GBK when GBK holds all its characters; otherwise a package read as
// UTF-16 is written as UTF-16 with its byte-order mark, and any other as GB18030, with a log line
// that says why. A file that holds those bytes already is not written, nor backed up, and its
// line is "  数据包没有改动，不必重写" alone.
// listed: the package file that the text was listed from or last saved to; when the file is no
// longer that one, unchanged, the text is set aside beside it (a failed save that names the file
// it went to). Nothing: the file is taken as it is found, its text as read from GBK.
SaveResult save_package(
    const std::string& package_text, const package::PackagePlace& place,
    const std::optional<package::PackageStamp>& listed, bool backup, const base::LocalTime& now,
    const base::LogSink& log, const SaveFaultHook& hook = {},
    base::TemporaryFiles temporaries = base::TemporaryFiles::unnamed_where_possible);

// The completion of a run: clean-up passes, 5.36 encoding when switched on, the completion line
// of the last worker, save. The encoding goes only into the file: the package text stays decoded
// for a later run.
struct RunCompletion {
    int thread = 0;
    int done = 0;
    int failed = 0;
};
SaveResult save_at_run_end(PackageText& package, const SaveSwitches& switches,
                           const RunCompletion& completion, const package::PackagePlace& place,
                           const std::optional<package::PackageStamp>& listed,
                           const base::LogSink& log);

// A stop answered "是": 5.36 encoding when switched on, the stop line, save. No clean-ups.
struct RunProgress {
    int row_total = 0;
    int done = 0;
};
SaveResult save_at_stop(PackageText& package, const SaveSwitches& switches,
                        const RunProgress& progress, const package::PackagePlace& place,
                        const std::optional<package::PackageStamp>& listed,
                        const base::LogSink& log);

}  // namespace picmove::engine
