#pragma once

// The five items of the main window's navigation bar, in their order, each with its picture from
// the program's resources.

#include <vector>

#include "ui/widgets/navigation_bar.h"

namespace picmove::ui {

// "开始页面", "处理向导", "搬家配置", "使用帮助", "退出系统".
std::vector<NavigationItem> navigation_items();

}  // namespace picmove::ui
