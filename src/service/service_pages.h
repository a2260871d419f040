#pragma once

#include <map>
#include <string>

namespace picmove::service {

// The news, help and instructions pages built into the program, by file name.
std::map<std::string, std::string> built_in_pages();

}  // namespace picmove::service
