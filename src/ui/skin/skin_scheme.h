#pragma once

// The skin's data: named colours, the palette roles among them, and a style sheet that writes
// $name for a colour. One colour adjustment moves them all, so the palette and the sheet stay one
// scheme whatever hue, saturation and brightness the seller chooses.

#include <QColor>
#include <QPalette>
#include <QString>
#include <map>
#include <optional>
#include <string_view>

namespace picmove::ui {

// Hue in degrees added round the colour circle; saturation and brightness in percent, from -100
// (grey, black) through 0 (as drawn) to 100 (twice as saturated, white).
struct ColourAdjustment {
    int hue = 0;
    int saturation = 0;
    int brightness = 0;
    bool operator==(const ColourAdjustment&) const = default;
};

QColor adjusted(const QColor& colour, const ColourAdjustment& adjustment);

class SkinScheme {
  public:
    // Nothing when the data is not a skin of ours, or its sheet names a colour it does not give.
    static std::optional<SkinScheme> read(std::string_view data);

    QPalette palette(const ColourAdjustment& adjustment) const;
    QString style_sheet(const ColourAdjustment& adjustment) const;

  private:
    std::map<QString, QColor> colours_;
    std::map<QString, QColor> disabled_colours_;
    QString sheet_;
};

}  // namespace picmove::ui
