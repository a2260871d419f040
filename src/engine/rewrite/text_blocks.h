#pragma once

// Many short texts that a run keeps until its end, one after another in blocks of a megabyte: a
// block of memory of its own for each costs more than it holds, and one text that grows copies
// itself whole each time it outgrows its room.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace picmove::engine {

class TextBlocks {
  public:
    struct Place {
        std::uint32_t block = 0;
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };

    // Where the text is kept from now on.
    Place add(std::string_view text);
    std::string_view at(const Place& place) const;

  private:
    std::vector<std::string> blocks_;
};

}  // namespace picmove::engine
