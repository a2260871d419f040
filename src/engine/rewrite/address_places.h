#pragma once

// Where addresses stand whole in a package text, found in one scan so that every finished row can
// ask whether its address is there without a search through the whole package. Every listed
// address begins with "http:" or "https:", and every stored picture's address with "FILE:", in
// some letter case; an address that begins otherwise is looked for directly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/rewrite/whole_address.h"

namespace picmove::engine {

class AddressPlaces {
  public:
    // The text outlives the places and does not change while they are in use.
    explicit AddressPlaces(std::string_view text) : text_(text) {}

    struct Taken {
        // One of the places had not been taken before: a rewrite of it there changes the text as
        // the rewrites taken before leave it.
        bool new_place = false;
        // Where the first of them stands (its marker), or npos when there is none.
        std::size_t first = std::string_view::npos;
    };
    // Takes every place where the marker followed by the address stands whole (an empty marker:
    // the address with anything before it).
    Taken take(std::string_view marker, std::string_view address, AddressEnd end);

    // Whether the marker followed by the address stands whole somewhere, taken or not.
    bool holds(std::string_view marker, std::string_view address, AddressEnd end);

  private:
    // An address that begins at `at`, known by the hash of its text; a hash table chained
    // through next (1-based, 0 ends the chain) in one block for the whole package, in the order
    // of the text.
    struct Start {
        std::uint64_t at = 0;
        std::uint32_t hash = 0;
        std::uint32_t next = 0;
    };
    struct Starts {
        std::vector<Start> starts;
        std::vector<std::uint32_t> heads;  // by the hash's low bits
    };
    const Starts& starts(AddressEnd end);
    std::size_t address_end(std::size_t at, AddressEnd end) const;
    std::vector<std::size_t> whole_places(std::string_view address, AddressEnd end);
    // Of those, the places where the marker stands right before the address.
    std::vector<std::size_t> marked_places(std::string_view marker, std::string_view address,
                                           AddressEnd end);
    // Takes the place of an address at `at`; true when it had not been taken.
    bool take_place(std::size_t at, AddressEnd end);

    std::string_view text_;
    // For each way of ending an address, every address of the text that way. The ways differ
    // in where an address ends, not where it begins: the starts stand at the same places.
    std::array<std::optional<Starts>, 3> starts_;
    // The places taken, by their number among the starts: a big run takes a million; a place
    // that is no start, of an address looked for directly, by its position.
    std::vector<bool> taken_starts_;
    std::unordered_set<std::size_t> taken_elsewhere_;
};

}  // namespace picmove::engine
