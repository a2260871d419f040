#pragma once

#include <QStringList>
#include <filesystem>
#include <optional>

namespace picmove::app {

// The options file named by "--options PATH" or "--options=PATH", if any.
std::optional<std::filesystem::path> options_argument(const QStringList& arguments);

}  // namespace picmove::app
