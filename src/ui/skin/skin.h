#pragma once

// The look of the program's windows behind the four calls of the skin engine the windows were
// designed for: attach a skin with a colour adjustment, let a window's menu bar take the skin,
// re-adjust hue, saturation and brightness, and leave one control (the navigation bar's host)
// alone. The skin is one palette and one style sheet for the whole application, so windows opened
// later take it too; a skin that cannot be read leaves the platform's look.

#include <QByteArray>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "ui/skin/skin_scheme.h"

class QMenuBar;
class QWidget;

namespace picmove::ui {

// The skin the program wears, from its resources.
QByteArray skin_resource();

class Skin {
  public:
    Skin() = default;
    // The application gets back the look it had before the skin.
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // SkinH_AttachRes. Our skins are not encrypted: the password is not looked at.
    void attach_res(const char* skin_data, std::size_t skin_length, const char* password, int hue,
                    int saturation, int brightness);
    // SkinH_SetTitleMenuBar. The frame and title bar are the window manager's; the menu bar of
    // the window takes the skin when draw_menu_bar is not 0, menu_bar_height high or as high as
    // its titles need under the font, its first menu menu_left pixels in and menu_spacing pixels
    // between menus.
    void set_title_menu_bar(QWidget* window, int draw_menu_bar, int menu_bar_height, int menu_left,
                            int menu_spacing);
    // SkinH_AdjustHSV: recolours every skinned window at once.
    void adjust_hsv(int hue, int saturation, int brightness);
    // SkinH_DetachEx: the control and what it holds keep the colours they had without the skin.
    void detach_ex(QWidget* control);

    bool attached() const { return scheme_.has_value(); }
    const ColourAdjustment& adjustment() const { return adjustment_; }

  private:
    void apply();

    std::optional<SkinScheme> scheme_;
    ColourAdjustment adjustment_;
    QPalette unskinned_palette_;
    QString unskinned_style_sheet_;
    // Empty when the platform's style could take the skin as it was.
    QString unskinned_style_;
    struct SkinnedMenuBar {
        QPointer<QMenuBar> bar;
        int unskinned_minimum_height;
    };
    std::vector<SkinnedMenuBar> menu_bars_;
};

}  // namespace picmove::ui
