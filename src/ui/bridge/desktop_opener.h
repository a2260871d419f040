#pragma once

// Opening a web page, a file or a folder with the program the desktop has for it ("使用说明",
// the folder of a report, an address of the list). The desktop's opener tells whether a program
// took it only when it ends, so the window does not wait for it: the seller reads
// "无法打开 TARGET：REASON" once it has answered that none did. How the desktop is asked differs
// between systems (desktop_opener_posix.cpp: xdg-open).

#include <QObject>
#include <QUrl>
#include <optional>
#include <string>

namespace picmove::ui {

class UserMessages;

class DesktopOpener final : public QObject {
    Q_OBJECT

  public:
    explicit DesktopOpener(UserMessages& messages, QObject* parent = nullptr);

    // A web address, or a local file or folder. Returns at once.
    void open(const QUrl& target);

  signals:
    // The desktop's answer for target, after the message of a failure.
    void answered(const QUrl& target, bool opened);

  private:
    // Asks the desktop; answer follows, on this object's thread.
    void hand_to_desktop(const QUrl& target);
    // failure: why no program took target, in the seller's words; nothing when one did.
    void answer(const QUrl& target, const std::optional<std::string>& failure);

    UserMessages& messages_;
};

}  // namespace picmove::ui
