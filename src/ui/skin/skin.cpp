#include "ui/skin/skin.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <string_view>

// Resources of a static library are registered by name, outside any namespace.
static void register_skin_resource() {
    [[maybe_unused]] static const bool registered = [] {
        Q_INIT_RESOURCE(skin);
        return true;
    }();
}

namespace picmove::ui {
namespace {

// The style that draws every standard control from the palette alone, so the skin's colours
// reach them all.
const QString kPaletteStyle = QStringLiteral("fusion");
constexpr const char* kSkinMenuBar = "skinMenuBar";

QPalette every_role_set(const QPalette& palette) {
    QPalette pinned;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colour_group = static_cast<QPalette::ColorGroup>(group);
            const auto colour_role = static_cast<QPalette::ColorRole>(role);
            if (colour_role != QPalette::NoRole) {
                pinned.setBrush(colour_group, colour_role,
                                palette.brush(colour_group, colour_role));
            }
        }
    }
    return pinned;
}

}  // namespace

QByteArray skin_resource() {
    register_skin_resource();
    QFile file(QStringLiteral(":/skin/picmove.skin"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

Skin::~Skin() {
    if (!attached()) {
        return;
    }
    for (const SkinnedMenuBar& skinned : menu_bars_) {
        if (QMenuBar* menu_bar = skinned.bar) {
            menu_bar->setProperty(kSkinMenuBar, QVariant());
            menu_bar->setMinimumHeight(skinned.unskinned_minimum_height);
            menu_bar->setStyleSheet({});
        }
    }
    qApp->setStyleSheet(unskinned_style_sheet_);
    if (!unskinned_style_.isEmpty()) {
        QApplication::setStyle(unskinned_style_);
    }
    QApplication::setPalette(unskinned_palette_);
}

void Skin::attach_res(const char* skin_data, std::size_t skin_length, const char* /*password*/,
                      int hue, int saturation, int brightness) {
    if (skin_data == nullptr) {
        return;
    }
    std::optional<SkinScheme> scheme = SkinScheme::read(std::string_view(skin_data, skin_length));
    if (!scheme) {
        return;
    }
    if (!attached()) {
        unskinned_palette_ = QApplication::palette();
        unskinned_style_sheet_ = qApp->styleSheet();
        if (QApplication::style()->name() != kPaletteStyle) {
            unskinned_style_ = QApplication::style()->name();
            QApplication::setStyle(kPaletteStyle);
        }
    }
    scheme_ = std::move(scheme);
    adjustment_ = {hue, saturation, brightness};
    apply();
}

void Skin::set_title_menu_bar(QWidget* window, int draw_menu_bar, int menu_bar_height,
                              int menu_left, int menu_spacing) {
    if (!attached() || window == nullptr || draw_menu_bar == 0) {
        return;
    }
    for (QMenuBar* menu_bar : window->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly)) {
        menu_bars_.push_back({menu_bar, menu_bar->minimumHeight()});
        menu_bar->setProperty(kSkinMenuBar, true);
        // The height given is the least: a taller font's titles would otherwise hide behind the
        // bar's chevron.
        menu_bar->setMinimumHeight(menu_bar_height);
        // Setting the bar's own sheet also polishes it again, so the skin's rule for it applies.
        menu_bar->setStyleSheet(QStringLiteral("QMenuBar { padding-left: %1px; spacing: %2px; }")
                                    .arg(menu_left)
                                    .arg(menu_spacing));
    }
}

void Skin::adjust_hsv(int hue, int saturation, int brightness) {
    adjustment_ = {hue, saturation, brightness};
    if (attached()) {
        apply();
    }
}

void Skin::detach_ex(QWidget* control) {
    if (control == nullptr) {
        return;
    }
    // Every role set on the control itself: the application's palette no longer reaches it or
    // what it holds. The style sheet's style puts back the palette a widget had when it was last
    // polished whenever it polishes it again, so the control is polished anew with its own.
    QStyle* style = control->style();
    style->unpolish(control);
    control->setPalette(every_role_set(attached() ? unskinned_palette_ : QApplication::palette()));
    style->polish(control);
}

void Skin::apply() {
    QApplication::setPalette(scheme_->palette(adjustment_));
    const QString sheet = scheme_->style_sheet(adjustment_);
    qApp->setStyleSheet(unskinned_style_sheet_.isEmpty()
                            ? sheet
                            : unskinned_style_sheet_ + QLatin1Char('\n') + sheet);
}

}  // namespace picmove::ui
