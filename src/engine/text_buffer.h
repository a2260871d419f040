#pragma once

// Room for a text the size of a package, to be filled at once. Where the system offers large
// memory pages it is asked for them: filling tens of megabytes of fresh 4 KiB pages costs a page
// fault every 4 KiB, which on some machines takes longer than the copy itself.

#include <cstddef>
#include <string>

namespace picmove::engine {

// An empty text with room for capacity bytes.
std::string text_buffer(std::size_t capacity);

}  // namespace picmove::engine
