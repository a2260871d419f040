/*
 * Moves whole files in and out of strings as raw bytes, lists a package into memory, and builds a
 * package with some failing addresses. That package is generated, pointed at the local server,
 * edited in memory and written back over the generated file.
 */
#include "local_package.h"

#include <fstream>
#include <sstream>

#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"
#include "support/package_generator.h"

namespace picmove::bench {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    // An empty file and one that can't be opened both give an empty string.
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

std::filesystem::path short_items_package(const std::filesystem::path& dir, int items,
                                          const std::string& base_url, int failing_every) {
    const testing::GeneratedPackage generated =
        testing::generate_package(dir, "shop", {.items = items, .seed = 9, .filler_bytes = 0});
    const std::string served = testing::served_locally(read_file(generated.package), base_url);
    // The slash ends the match at the port, so port 80 doesn't match inside 8080.
    const std::string from = base_url + "/";
    const std::string closed = "http://" + std::string(testing::kOtherHostsOrigin) + "/";
    std::string text;
    text.reserve(served.size());
    std::size_t done = 0;
    int found = 0;
    for (std::size_t at = served.find(from); at != std::string::npos;
         at = served.find(from, at + from.size())) {
        ++found;
        text.append(served, done, at - done);
        // Counts addresses, not rows: with failing_every 4, the 4th, 8th and 12th get the closed
        // port. Zero is not allowed, as it divides.
        text += found % failing_every == 0 ? closed : from;
        done = at + from.size();
    }
    // Copies what follows the last match, or the whole text if there was none.
    text.append(served, done);
    write_file(generated.package, text);
    std::filesystem::remove(generated.record);
    return generated.package;
}

}  // namespace picmove::bench
