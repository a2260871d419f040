#include "app/command_line.h"

#include <QDir>

namespace picmove::app {

std::optional<std::string> answer_without_window(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--version") {
            return std::string("picmove " PICMOVE_VERSION "\n");
        }
        if (argument == "--help") {
            return std::string(kUsage);
        }
        // The options file may well be called "--help".
        if (argument == "--options") {
            ++i;
        }
    }
    return std::nullopt;
}

QString package_argument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--options")) {
            ++i;
        } else if (!argument.startsWith(QLatin1Char('-'))) {
            return QDir::current().absoluteFilePath(argument);
        }
    }
    return {};
}

std::optional<std::filesystem::path> options_argument(const QStringList& arguments) {
    const QString option = QStringLiteral("--options");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Without a following argument, "--options" matches neither form and is passed over.
        if (argument == option && i + 1 < arguments.size()) {
            return std::filesystem::path(arguments[i + 1].toStdU16String());
        }
        if (argument.startsWith(option + QLatin1Char('='))) {
            // Skips the name and the equals sign: "--options=a.ini" gives "a.ini".
            return std::filesystem::path(argument.mid(option.size() + 1).toStdU16String());
        }
    }
    return std::nullopt;
}

}  // namespace picmove::app
