#include "engine/run/upload_step.h"

#include "package/address_list.h"

namespace picmove::engine {

std::string RowInHand::address() const {
    return package::row_address(row_text);
}

void handle_protected_picture(const ProtectedPicture& picture, PackageText& package,
                              const ImageSpaceDelete& remove, const base::LogSink& log) {
    log(" 线程：" + std::to_string(picture.thread) + "  上传第" + std::to_string(picture.row) +
        "/" + std::to_string(picture.row_total) + " 张 图片有保护已置空 \r\n");
    if (remove) {
        remove(picture.file_id);
    }
    package.delete_row_address(picture.row_text);
}

}  // namespace picmove::engine
