#include "engine/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace picmove::engine {

bool flush_file_to_disk(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor < 0) {
        return false;
    }
    const bool flushed = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return flushed;
}

}  // namespace picmove::engine
