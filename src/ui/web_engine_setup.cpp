/*
 * Sets a process-wide Qt attribute and, for root on Unix, an environment variable; a value already
 * set there is kept, whatever it is.
 */
#include "ui/web_engine_setup.h"

#include <QCoreApplication>
#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace picmove::ui {

void prepare_web_engine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#if defined(Q_OS_UNIX)
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
#endif
}

}  // namespace picmove::ui
