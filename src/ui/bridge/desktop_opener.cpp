#include "ui/bridge/desktop_opener.h"

#include <QDir>

#include "ui/bridge/user_messages.h"

namespace picmove::ui {

DesktopOpener::DesktopOpener(UserMessages& messages, QObject* parent)
    : QObject(parent), messages_(messages) {}

void DesktopOpener::open(const QUrl& target) {
    hand_to_desktop(target);
}

void DesktopOpener::answer(const QUrl& target, const std::optional<std::string>& failure) {
    if (failure) {
        const QString shown = target.isLocalFile() ? QDir::toNativeSeparators(target.toLocalFile())
                                                   : target.toString();
        // The answer comes unasked a moment after the click, maybe during a run: it waits for
        // nobody.
        messages_.notify(kNoticeCaption, "无法打开 " + shown.toStdString() + "：" + *failure);
    }
    emit answered(target, !failure);
}

}  // namespace picmove::ui
