#include "engine/rewrite/address_places.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "base/text/gbk_search.h"

namespace picmove::engine {
namespace {

// How many bytes before the ":" at colon the scheme of an indexed address begins, or 0.
std::size_t scheme_before(std::string_view text, std::size_t colon) {
    // The letter before the colon rules out most colons at once.
    const char last = colon == 0 ? '\0' : static_cast<char>(text[colon - 1] | 0x20);
    if (last != 'p' && last != 's' && last != 'e') {
        return 0;
    }
    if (colon >= 5 && base::equals_folded(text.substr(colon - 5, 5), "https")) {
        return 5;
    }
    if (colon >= 4 && (base::equals_folded(text.substr(colon - 4, 4), "http") ||
                       base::equals_folded(text.substr(colon - 4, 4), "file"))) {
        return 4;
    }
    return 0;
}

bool is_indexed(std::string_view address) {
    const std::size_t colon = address.find(':');
    return colon != std::string_view::npos && scheme_before(address, colon) == colon;
}

// The table's chains are checked against the text, so a hash of 32 bits tells enough apart.
std::uint32_t hash_of(std::string_view address) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(address));
}

}  // namespace

AddressPlaces::Taken AddressPlaces::take(std::string_view marker, std::string_view address,
                                         AddressEnd end) {
    Taken taken;
    for (const std::size_t at : marked_places(marker, address, end)) {
        taken.new_place = take_place(at, end) || taken.new_place;
        taken.first = std::min(taken.first, at - marker.size());
    }
    return taken;
}

bool AddressPlaces::take_place(std::size_t at, AddressEnd end) {
    const std::vector<Start>& all = starts(end).starts;
    const auto start = std::lower_bound(all.begin(), all.end(), at,
                                        [](const Start& s, std::size_t p) { return s.at < p; });
    if (start == all.end() || start->at != at) {
        return taken_elsewhere_.insert(at).second;
    }
    if (taken_starts_.empty()) {
        taken_starts_.assign(all.size(), false);
    }
    const auto number = static_cast<std::size_t>(start - all.begin());
    const bool was_taken = taken_starts_[number];
    taken_starts_[number] = true;
    return !was_taken;
}

bool AddressPlaces::holds(std::string_view marker, std::string_view address, AddressEnd end) {
    return !marked_places(marker, address, end).empty();
}

std::vector<std::size_t> AddressPlaces::marked_places(std::string_view marker,
                                                      std::string_view address, AddressEnd end) {
    std::vector<std::size_t> places = whole_places(address, end);
    std::erase_if(places, [&](std::size_t at) {
        return at < marker.size() || text_.substr(at - marker.size(), marker.size()) != marker ||
               !base::is_char_start(text_, at - marker.size());
    });
    return places;
}

std::size_t AddressPlaces::address_end(std::size_t at, AddressEnd end) const {
    while (at < text_.size() && continues_address(static_cast<unsigned char>(text_[at]), end)) {
        ++at;
    }
    return at;
}

const AddressPlaces::Starts& AddressPlaces::starts(AddressEnd end) {
    std::optional<Starts>& starts = starts_[static_cast<std::size_t>(end)];
    if (starts) {
        return *starts;
    }
    starts.emplace();
    // Every indexed address has a ":" a few bytes in, and ":" is rare elsewhere.
    const char* const begin = text_.data();
    for (const char* colon = static_cast<const char*>(std::memchr(begin, ':', text_.size()));
         colon != nullptr;
         colon = static_cast<const char*>(std::memchr(
             colon + 1, ':', text_.size() - static_cast<std::size_t>(colon + 1 - begin)))) {
        const auto at_colon = static_cast<std::size_t>(colon - begin);
        const std::size_t scheme = scheme_before(text_, at_colon);
        if (scheme == 0 || !base::is_char_start(text_, at_colon - scheme)) {
            continue;
        }
        const std::size_t at = at_colon - scheme;
        starts->starts.push_back({at, hash_of(text_.substr(at, address_end(at, end) - at))});
    }
    starts->heads.assign(std::bit_ceil(2 * starts->starts.size() + 1), 0);
    const std::size_t mask = starts->heads.size() - 1;
    for (std::size_t i = 0; i < starts->starts.size(); ++i) {
        Start& start = starts->starts[i];
        std::uint32_t& head = starts->heads[start.hash & mask];
        start.next = head;
        head = static_cast<std::uint32_t>(i + 1);
    }
    return *starts;
}

std::vector<std::size_t> AddressPlaces::whole_places(std::string_view address, AddressEnd end) {
    if (address.empty()) {
        return {};
    }
    std::vector<std::size_t> places;
    const auto ends_whole = [&](std::size_t at) {
        const std::size_t after = at + address.size();
        return after >= text_.size() ||
               !continues_address(static_cast<unsigned char>(text_[after]), end);
    };
    const bool indexed = is_indexed(address) && std::ranges::all_of(address, [end](char c) {
                             return continues_address(static_cast<unsigned char>(c), end);
                         });
    if (indexed) {
        const Starts& all = starts(end);
        const std::uint32_t hash = hash_of(address);
        for (std::uint32_t i = all.heads[hash & (all.heads.size() - 1)]; i != 0;
             i = all.starts[i - 1].next) {
            const Start& start = all.starts[i - 1];
            if (start.hash == hash && text_.substr(start.at, address.size()) == address &&
                ends_whole(start.at)) {
                places.push_back(start.at);
            }
        }
        return places;
    }
    for (std::size_t at = base::find_text(text_, address); at != std::string_view::npos;
         at = base::find_text(text_, address, at + 1)) {
        if (ends_whole(at)) {
            places.push_back(at);
        }
    }
    return places;
}

}  // namespace picmove::engine
