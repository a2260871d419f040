#include "local_package.h"

#include <fstream>
#include <sstream>

#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"

namespace picmove::bench {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> listed_rows(const std::filesystem::path& package) {
    package::MemoryAddressList list;
    package::list_package(
        package, rules::default_rule_patterns(), {}, [](std::string_view) {}, list);
    return list.rows();
}

}  // namespace picmove::bench
