#include "support/system/file_kinds.h"

#include <iostream>
#include <string>

#include "support/system/file_size_limit.h"

namespace picmove::test {

bool case_cannot_hold(std::string_view name, CaseNeeds needs) {
    std::string why;
    if (needs.link && !symlinks_available()) {
        why =
            "this Windows makes no symbolic link for the test (Wine 8's CreateSymbolicLinkW "
            "makes none)";
    } else if (needs.full_disk && !FileSizeLimit::available()) {
        why = FileSizeLimit::kMissing;
    } else if (needs.fifo && !unix_files_available()) {
        why = "Windows puts no named pipe in a folder";
    } else if (needs.permission_bits && !unix_files_available()) {
        why = "Windows has no permission bits for group and others, no umask and no chown";
    } else {
        return false;
    }
    std::cout << "[ SKIPPED  ] case \"" << name << "\": " << why << std::endl;
    return true;
}

}  // namespace picmove::test
