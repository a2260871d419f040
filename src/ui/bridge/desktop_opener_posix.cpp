#include <QProcess>
#include <string>

#include "ui/bridge/desktop_opener.h"

namespace picmove::ui {
namespace {

constexpr const char* kNoProgram = "没有可以打开它的程序";

// In the words of xdg-open's exit codes.
std::optional<std::string> failure_of_exit(int code) {
    switch (code) {
        case 0:
            return std::nullopt;
        case 2:
            return "找不到这个文件或文件夹";
        case 3:
            return kNoProgram;
        default:
            return "打开它的程序出错（退出码 " + std::to_string(code) + "）";
    }
}

}  // namespace

void DesktopOpener::hand_to_desktop(const QUrl& target) {
    // The target is one argument of its own, never words of a shell. It goes with this object,
    // which ends an opener still running.
    auto* opener = new QProcess(this);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments(
        {target.isLocalFile() ? target.toLocalFile() : target.toString(QUrl::FullyEncoded)});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto done = [this, opener, target](const std::optional<std::string>& failure) {
        opener->disconnect(this);
        opener->deleteLater();
        answer(target, failure);
    };
    connect(opener, &QProcess::finished, this, [done](int code, QProcess::ExitStatus status) {
        done(status == QProcess::NormalExit ? failure_of_exit(code)
                                            : std::optional<std::string>("打开它的程序异常退出"));
    });
    // Without xdg-open the desktop has no way to open anything.
    connect(opener, &QProcess::errorOccurred, this, [done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            done(kNoProgram);
        }
    });
    opener->start();
}

}  // namespace picmove::ui
