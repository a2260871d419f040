#pragma once

// The system's error codes in the seller's words (UTF-8), for the brackets after what failed:
// "本地图片文件无法读取（文件或文件夹不存在）". A code without words of its own is "错误 N".

#include <string>
#include <system_error>

namespace picmove::base {

std::string error_words(const std::error_code& code);

}  // namespace picmove::base
