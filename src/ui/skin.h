#pragma once

// The look of the program's windows behind the four calls of the skin engine the windows were
// designed for: attach a skin with a colour adjustment, set the title and menu bar metrics,
// re-adjust hue, saturation and brightness, and leave one control (the navigation bar's host)
// alone. The windows keep the platform's own style until the skin's look arrives.

#include <cstddef>

class QWidget;

namespace picmove::ui {

class Skin {
  public:
    // SkinH_AttachRes: the skin data, its length, its password (none), hue, saturation,
    // brightness.
    void attach_res(const unsigned char* data, std::size_t length, const char* password, int hue,
                    int saturation, int brightness);
    // SkinH_SetTitleMenuBar.
    void set_title_menu_bar(QWidget* window, int a, int b, int c, int d);
    // SkinH_AdjustHSV: recolours every skinned window.
    void adjust_hsv(int hue, int saturation, int brightness);
    // SkinH_DetachEx: the control keeps its own painting.
    void detach_ex(QWidget* control);
};

}  // namespace picmove::ui
