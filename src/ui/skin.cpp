/*
 * Gives the four skin calls empty bodies, so calling them changes nothing on screen.
 */
#include "ui/skin.h"

namespace picmove::ui {

void Skin::attach_res(const unsigned char*, std::size_t, const char*, int, int, int) {}

void Skin::set_title_menu_bar(QWidget*, int, int, int, int) {}

void Skin::adjust_hsv(int, int, int) {}

void Skin::detach_ex(QWidget*) {}

}  // namespace picmove::ui
