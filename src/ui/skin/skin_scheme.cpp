/*
 * Reads a skin's text into colours and a style sheet, and turns them into a palette and a finished
 * sheet under a colour adjustment. read() does all the checking: it refuses the whole skin on the
 * first entry it cannot take, so palette() and style_sheet() look names up without checking again.
 * The same walk over the sheet serves both ends, first to check its $names and later to replace
 * them. The stored colours stay unadjusted, so repeated adjustments do not add up.
 */
#include "ui/skin/skin_scheme.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace picmove::ui {
namespace {

constexpr std::string_view kFirstLine = "picmove skin 1";
const QString kColoursSection = QStringLiteral("[colours]");
const QString kStyleSection = QStringLiteral("[style]");
const QString kDisabled = QStringLiteral("disabled ");

struct RoleName {
    const char* name;
    QPalette::ColorRole role;
};

// Names match exactly, case included. A colour under any other name is still kept, but only the
// style sheet can use it.
constexpr RoleName kRoles[] = {
    {"Window", QPalette::Window},
    {"WindowText", QPalette::WindowText},
    {"Base", QPalette::Base},
    {"AlternateBase", QPalette::AlternateBase},
    {"Text", QPalette::Text},
    {"PlaceholderText", QPalette::PlaceholderText},
    {"Button", QPalette::Button},
    {"ButtonText", QPalette::ButtonText},
    {"BrightText", QPalette::BrightText},
    {"Light", QPalette::Light},
    {"Midlight", QPalette::Midlight},
    {"Mid", QPalette::Mid},
    {"Dark", QPalette::Dark},
    {"Shadow", QPalette::Shadow},
    {"Highlight", QPalette::Highlight},
    {"HighlightedText", QPalette::HighlightedText},
    {"Link", QPalette::Link},
    {"LinkVisited", QPalette::LinkVisited},
    {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText},
};

std::optional<QPalette::ColorRole> role_named(const QString& name) {
    for (const RoleName& known : kRoles) {
        if (name == QLatin1String(known.name)) {
            return known.role;
        }
    }
    return std::nullopt;
}

bool is_name_start(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool is_name_part(QChar c) {
    return is_name_start(c) || (c >= u'0' && c <= u'9');
}

// These are the characters walk_sheet() reads after a $, so every name accepted here can be
// written in the sheet.
bool is_colour_name(const QString& name) {
    return !name.isEmpty() && is_name_start(name.front()) &&
           std::all_of(name.begin(), name.end(), is_name_part);
}

// Only "#RRGGBB": a skin that spells a colour any other way is not ours.
std::optional<QColor> colour_of(const QString& text) {
    if (text.size() != 7 || text.front() != u'#') {
        return std::nullopt;
    }
    bool ok = false;
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    // fromRgb ignores the alpha byte, which six digits leave at 0, so the colour is opaque.
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// Calls found(name) for every $name of the sheet and appends the text between to out, when out
// is given.
template <typename Found>
void walk_sheet(const QString& sheet, QString* out, Found found) {
    qsizetype at = 0;
    while (at < sheet.size()) {
        const qsizetype dollar = sheet.indexOf(u'$', at);
        if (dollar < 0) {
            if (out != nullptr) {
                out->append(QStringView(sheet).mid(at));
            }
            return;
        }
        if (out != nullptr) {
            out->append(QStringView(sheet).mid(at, dollar - at));
        }
        // The name runs to the first character that cannot be part of one: "$Base;" gives "Base"
        // and the ";" stays text. A lone $ gives an empty name, which read() refuses because no
        // colour has it.
        qsizetype end = dollar + 1;
        while (end < sheet.size() && is_name_part(sheet[end])) {
            ++end;
        }
        found(sheet.mid(dollar + 1, end - dollar - 1));
        at = end;
    }
}

float clamped(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

QColor adjusted(const QColor& colour, const ColourAdjustment& adjustment) {
    // No adjustment returns the colour untouched, without the rounding of a trip through HSL.
    if (adjustment == ColourAdjustment{}) {
        return colour;
    }
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    float alpha = 0;
    colour.getHslF(&hue, &saturation, &lightness, &alpha);
    // A grey has no hue to turn.
    if (hue >= 0) {
        // fmod keeps the sign of its input, so a negative result needs a full turn added: 350
        // degrees plus 20 gives 10, and 10 minus 30 gives -20, then 340.
        float degrees = std::fmod(hue * 360.0f + static_cast<float>(adjustment.hue), 360.0f);
        if (degrees < 0) {
            degrees += 360.0f;
        }
        hue = degrees / 360.0f;
    }
    saturation =
        clamped(saturation * (100.0f + static_cast<float>(adjustment.saturation)) / 100.0f);
    const auto brightness = static_cast<float>(adjustment.brightness);
    // Brightening covers a share of the way to white and darkening a share of the way to black, so
    // a lightness of 0.4 becomes 0.7 at 50 and 0.2 at -50.
    lightness = clamped(brightness >= 0 ? lightness + (1.0f - lightness) * brightness / 100.0f
                                        : lightness * (100.0f + brightness) / 100.0f);
    return QColor::fromHslF(hue, saturation, lightness, alpha).toRgb();
}

std::optional<SkinScheme> SkinScheme::read(std::string_view data) {
    if (!data.starts_with(kFirstLine)) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()));
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    // The first test looked only at the start of the data. This one needs the whole line to match,
    // so "picmove skin 10" passes there and fails here.
    if (lines.front() != QLatin1String(kFirstLine.data(), kFirstLine.size())) {
        return std::nullopt;
    }
    SkinScheme scheme;
    bool in_colours = false;
    for (auto line = std::next(lines.begin()); line != lines.end(); ++line) {
        const QString trimmed = line->trimmed();
        if (trimmed == kStyleSection) {
            // Everything below this heading is the sheet, blank lines and lines starting with ;
            // included, so the style section has to come last.
            scheme.sheet_ = QStringList(std::next(line), lines.end()).join(u'\n');
            break;
        }
        if (trimmed.isEmpty() || trimmed.startsWith(u';')) {
            continue;
        }
        if (trimmed == kColoursSection) {
            in_colours = true;
            continue;
        }
        if (!in_colours) {
            return std::nullopt;
        }
        const QString entry = trimmed.simplified();
        // The colour follows the last space, since a name may hold one: "disabled Text #808080"
        // splits into "disabled Text" and "#808080". Without a space the index is -1, the whole
        // entry is tried as the colour and the name is empty, which is refused below.
        const qsizetype space = entry.lastIndexOf(u' ');
        const std::optional<QColor> colour = colour_of(entry.mid(space + 1));
        QString name = entry.left(std::max<qsizetype>(space, 0));
        if (!colour) {
            return std::nullopt;
        }
        if (name.startsWith(kDisabled)) {
            name.remove(0, kDisabled.size());
            // palette() uses the role of each disabled colour without a check, so a name that is
            // no role has to be refused here.
            if (!role_named(name)) {
                return std::nullopt;
            }
            scheme.disabled_colours_[name] = *colour;
        } else if (is_colour_name(name)) {
            scheme.colours_[name] = *colour;
        } else {
            return std::nullopt;
        }
    }
    // style_sheet() and palette() fetch colours with at(), which throws on a missing name. Every
    // $name, and the two colours the palette is built from, must therefore be present now.
    // Disabled colours do not count for the sheet.
    bool names_known = true;
    walk_sheet(scheme.sheet_, nullptr, [&](const QString& name) {
        names_known = names_known && scheme.colours_.contains(name);
    });
    if (!names_known || !scheme.colours_.contains(QStringLiteral("Window")) ||
        !scheme.colours_.contains(QStringLiteral("Button"))) {
        return std::nullopt;
    }
    return scheme;
}

QPalette SkinScheme::palette(const ColourAdjustment& adjustment) const {
    // The roles a skin leaves out are worked out from its button and window colours.
    QPalette palette(adjusted(colours_.at(QStringLiteral("Button")), adjustment),
                     adjusted(colours_.at(QStringLiteral("Window")), adjustment));
    for (const auto& [name, colour] : colours_) {
        if (const std::optional<QPalette::ColorRole> role = role_named(name)) {
            palette.setColor(*role, adjusted(colour, adjustment));
        }
    }
    // Disabled colours come second because setColor without a group, as used above, sets the role
    // in all groups and would overwrite them.
    for (const auto& [name, colour] : disabled_colours_) {
        palette.setColor(QPalette::Disabled, *role_named(name), adjusted(colour, adjustment));
    }
    return palette;
}

QString SkinScheme::style_sheet(const ColourAdjustment& adjustment) const {
    QString sheet;
    walk_sheet(sheet_, &sheet, [&](const QString& name) {
        // walk_sheet() has already appended the text before this $name, so the colour, written as
        // #rrggbb, lands in its place.
        sheet.append(adjusted(colours_.at(name), adjustment).name());
    });
    return sheet;
}

}  // namespace picmove::ui
