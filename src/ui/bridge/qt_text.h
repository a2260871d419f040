#pragma once

// The engine's texts for the windows: the core hands out UTF-8 in std::string.

#include <QString>
#include <string_view>

namespace picmove::ui {

inline QString qt_text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace picmove::ui
