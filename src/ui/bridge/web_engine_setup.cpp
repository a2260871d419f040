/*
 * Sets up Qt WebEngine through an application attribute and two environment variables, keeping a
 * sandbox setting or a language that is already there.
 */
#include "ui/bridge/web_engine_setup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include "base/system/system_user.h"

namespace picmove::ui {

void prepare_web_engine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (base::runs_as_administrator() &&
        !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // A language already given to Chromium on its command line stays.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--lang=")) {
        // Flags are separated by spaces: "--disable-gpu" becomes "--disable-gpu --lang=zh-CN".
        flags += flags.isEmpty() ? "--lang=zh-CN" : " --lang=zh-CN";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

}  // namespace picmove::ui
