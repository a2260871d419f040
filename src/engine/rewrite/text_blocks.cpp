/*
 * Packs texts into blocks and hands out block number, offset and size, which stay valid as more
 * blocks are added.
 */
#include "engine/rewrite/text_blocks.h"

#include <algorithm>
#include <cstddef>

namespace picmove::engine {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

TextBlocks::Place TextBlocks::add(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // A text is never split: one that does not fit opens a new block, made larger than a megabyte
    // if need be.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size()) {
        blocks_.emplace_back().reserve(std::max(kBlock, text.size()));
    }
    std::string& block = blocks_.back();
    const Place place{static_cast<std::uint32_t>(blocks_.size() - 1),
                      static_cast<std::uint32_t>(block.size()),
                      static_cast<std::uint32_t>(text.size())};
    block += text;
    return place;
}

std::string_view TextBlocks::at(const Place& place) const {
    // An empty text's place names block 0, which may not exist.
    if (place.size == 0) {
        return {};
    }
    return std::string_view(blocks_[place.block]).substr(place.at, place.size);
}

}  // namespace picmove::engine
