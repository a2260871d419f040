/*
 * Builds the bar's fixed items from a table of captions and resource paths, loading each picture
 * anew on every call.
 */
#include "ui/widgets/navigation_items.h"

// Resources of a static library are registered by name, outside every namespace.
static void register_navigation_pictures() {
    Q_INIT_RESOURCE(navigation);
}

namespace picmove::ui {

std::vector<NavigationItem> navigation_items() {
    // Comes before the pictures load: until the resources are registered, the paths lead nowhere
    // and each QImage would be null.
    register_navigation_pictures();
    struct Item {
        const char* caption;
        const char* picture;
    };
    static constexpr Item kItems[] = {
        {"开始页面", ":/navigation/house.png"},    {"处理向导", ":/navigation/magnifier.png"},
        {"搬家配置", ":/navigation/settings.png"}, {"使用帮助", ":/navigation/information.png"},
        {"退出系统", ":/navigation/exit.png"},
    };
    std::vector<NavigationItem> items;
    for (const Item& item : kItems) {
        items.push_back(
            {QImage(QString::fromUtf8(item.picture)), QString::fromUtf8(item.caption), false});
    }
    return items;
}

}  // namespace picmove::ui
