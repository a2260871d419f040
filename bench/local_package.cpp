/*
 * Moves whole files between disk and memory as raw bytes, points a package's picture addresses at
 * a local server, and lists a package; rewritten text must be written back before listing, which
 * takes a path.
 */
#include "local_package.h"

#include <fstream>
#include <sstream>

#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"
#include "text/gbk_search.h"

namespace picmove::bench {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are handed over
    // before another reader or a child process opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string served_locally(std::string text, const std::string& base_url) {
    for (const char* host : {"cbu01.alicdn.com", "img.china-shop.cn", "pic.example-mall.net",
                             "images.partner-store.com", "gd2.alicdn.com"}) {
        for (const char* scheme : {"https://", "http://"}) {
            text =
                text::replace_all_folded(text, std::string(scheme) + host, base_url + "/" + host);
        }
    }
    return text;
}

std::vector<std::string> listed_rows(const std::filesystem::path& package) {
    package::MemoryAddressList list;
    package::list_package(
        package, rules::default_rule_patterns(), {}, [](std::string_view) {}, list);
    return list.rows();
}

}  // namespace picmove::bench
