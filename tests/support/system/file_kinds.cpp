#include "support/system/file_kinds.h"

#include <iostream>

#include "support/system/file_size_limit.h"

namespace picmove::test {

std::optional<std::string> missing_for(CaseNeeds needs) {
    if (needs.link && !symlinks_available()) {
        return "this Windows makes no symbolic link for the test (Wine 8's CreateSymbolicLinkW "
               "makes none)";
    }
    if (needs.full_disk && !FileSizeLimit::available()) {
        return FileSizeLimit::kMissing;
    }
    if (needs.fifo && !unix_files_available()) {
        return "Windows puts no named pipe in a folder";
    }
    if (needs.permission_bits && !unix_files_available()) {
        return "Windows has no permission bits for group and others, no umask and no chown";
    }
    return std::nullopt;
}

bool case_cannot_hold(std::string_view name, CaseNeeds needs) {
    const std::optional<std::string> why = missing_for(needs);
    if (why) {
        std::cout << "[ SKIPPED  ] case \"" << name << "\": " << *why << std::endl;
    }
    return why.has_value();
}

}  // namespace picmove::test
