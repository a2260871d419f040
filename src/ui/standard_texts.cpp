/*
 * Loads Qt's Chinese catalogue from Qt's own translations folder and installs it; the translator
 * belongs to the application unless loading fails and deletes it.
 */
#include "ui/standard_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace picmove::ui {

bool install_chinese_standard_texts(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace picmove::ui
