/*
 * Loads and installs two Qt translation files; a file that fails is skipped and only turns the
 * result false.
 */
#include "ui/bridge/standard_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace picmove::ui {

bool install_chinese_standard_texts(QCoreApplication& application) {
    bool installed = true;
    for (const QString& name :
         {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qtwebengine_zh_CN")}) {
        // Qt does not take ownership of an installed translator, so the application is its parent.
        auto* translator = new QTranslator(&application);
        if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(translator)) {
            continue;
        }
        delete translator;
        installed = false;
    }
    return installed;
}

}  // namespace picmove::ui
