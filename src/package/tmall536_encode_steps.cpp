#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text/gbk_search.h"
#include "package/tmall536_steps.h"

namespace picmove::package::tmall536 {
namespace {

// Every marked text (markers in either letter case, the text between exactly as given) starting a
// character, left to right, replaced.
std::string replace_marked(std::string_view text, std::string_view inner,
                           std::string_view replacement) {
    std::string out;
    std::size_t done = 0;
    for (std::size_t at = find_marker(text, 0); at != npos;) {
        const std::size_t close = at + kMarkerSize + inner.size();
        if (base::is_char_start(text, at) && text.substr(at + kMarkerSize, inner.size()) == inner &&
            is_marker_at(text, close)) {
            out.append(text, done, at - done);
            out += replacement;
            done = close + kMarkerSize;
            at = find_marker(text, done);
        } else {
            at = find_marker(text, at + 1);
        }
    }
    out.append(text, done);
    return out;
}

// The plain iteration: the first marker that a later marker follows, the shortest text up to the
// next marker, every occurrence of the marked text encoded, then the search from the start again.
// A marked text that replacing cannot change (its marker does not start a character) ends the
// pass instead of repeating it forever. Only texts whose markers overlap come here.
int encode_plainly(std::string& text) {
    int encoded = 0;
    for (;;) {
        std::size_t open = npos;
        std::size_t close = npos;
        for (std::size_t at = find_marker(text, 0); at != npos; at = find_marker(text, at + 1)) {
            close = find_marker(text, at + kMarkerSize);
            if (close != npos) {
                open = at;
                break;
            }
        }
        if (open == npos) {
            return encoded;
        }
        const std::string inner = text.substr(open + kMarkerSize, close - open - kMarkerSize);
        std::string next = replace_marked(text, inner, encoded_inner(inner));
        if (next == text) {
            return encoded;
        }
        text = std::move(next);
        ++encoded;
    }
}

// A polynomial hash of a text, which a joined text gets from its parts' without reading them again.
class TextHash {
  public:
    static std::uint64_t of(std::string_view text) {
        std::uint64_t h = 0;
        for (const char c : text) {
            h = h * kBase + static_cast<unsigned char>(c);
        }
        return h;
    }

    // The hash of left followed by right_size bytes whose hash is right.
    static std::uint64_t joined(std::uint64_t left, std::uint64_t right, std::size_t right_size) {
        return left * power(right_size) + right;
    }

    // The hash of a text without its front, given the front's hash and the size of the rest.
    static std::uint64_t without_front(std::uint64_t whole, std::uint64_t front,
                                       std::size_t rest_size) {
        return whole - front * power(rest_size);
    }

    // The index's key for a text of that hash and size.
    static std::uint64_t key(std::uint64_t hash, std::size_t size) {
        return hash ^ (static_cast<std::uint64_t>(size) * 0x9E3779B97F4A7C15ULL);
    }

  private:
    static std::uint64_t power(std::size_t exponent) {
        std::uint64_t result = 1;
        std::uint64_t square = kBase;
        for (std::size_t n = exponent; n > 0; n >>= 1) {
            if ((n & 1) != 0) {
                result *= square;
            }
            square *= square;
        }
        return result;
    }

    static constexpr std::uint64_t kBase = 1099511628211ULL;
};

// The markers of a text, in a list, each with the text after it up to the next (the last with the
// rest of the text). Replacing a marked text removes two neighbouring markers and joins the texts
// around them with the encoding between; the encoding is Base64, never empty for a text that is
// not, so no marker forms across it. No marker changes whether it starts a character: the
// replaced one did, so the lead bytes before it paired up, and the encoding or that marker ends
// the run of lead bytes before the next.
//
// Where markers overlap (a seller typed the marker less its last "#" against one), the list holds
// the first of each run and each marker first after the one before ends, which is how the plain
// iteration pairs them; a marker it passes over lies in the one before it (its shadow) and goes
// when that one is replaced. Until then a marked text could still begin at a shadow: a step whose
// text one of them is followed by leaves the list to the plain iteration.
class MarkerList {
  public:
    // Nothing when a shadow reaches into the next marker of the list.
    static std::optional<MarkerList> of(std::string_view text,
                                        const std::vector<std::size_t>& all) {
        MarkerList list;
        std::vector<std::size_t> marks;
        std::vector<std::vector<std::size_t>> shadows;
        for (const std::size_t at : all) {
            if (!marks.empty() && at < marks.back() + kMarkerSize) {
                shadows.back().push_back(at - marks.back());
            } else {
                marks.push_back(at);
                shadows.emplace_back();
            }
        }
        const std::size_t count = marks.size();
        list.head_ = text.substr(0, marks[0]);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t begin = marks[i] + kMarkerSize;
            const std::size_t end = i + 1 < count ? marks[i + 1] : text.size();
            const std::string_view after = text.substr(begin, end - begin);
            Marker marker{std::string(text.substr(marks[i], kMarkerSize)),
                          std::string(after),
                          TextHash::of(after),
                          base::is_char_start(text, marks[i]),
                          static_cast<int>(i) - 1,
                          i + 1 < count ? static_cast<int>(i) + 1 : -1,
                          {}};
            for (const std::size_t offset : shadows[i]) {
                // A shadow's text runs to the list's next marker unless it overlaps that one too;
                // after the last there is no marked text at all.
                if (i + 1 < count && marks[i + 1] < marks[i] + offset + kMarkerSize) {
                    return std::nullopt;
                }
                if (i + 1 < count) {
                    marker.shadows.push_back({offset, TextHash::of(after.substr(0, offset))});
                }
            }
            list.markers_.push_back(std::move(marker));
        }
        for (std::size_t i = 0; i + 1 < count; ++i) {
            list.index(static_cast<int>(i));
        }
        return list;
    }

    enum class Step { changed, unchanged, left_the_list, shadow_followed };

    // Encodes as one step of the plain iteration does. An empty text encodes to nothing, so the
    // texts around it meet: where they make a new marker the list no longer holds the text's
    // markers, and the step says so.
    Step step() {
        const Marker& first = markers_[static_cast<std::size_t>(first_)];
        const std::string inner = first.after;
        if (shadowed_.contains(TextHash::key(first.hash, inner.size()))) {
            return Step::shadow_followed;
        }
        const std::string encoded = encoded_inner(inner);
        const std::uint64_t encoded_hash = TextHash::of(encoded);
        std::vector<int> taken;
        const auto found = followed_.find(TextHash::key(first.hash, inner.size()));
        if (found != followed_.end()) {
            int consumed = -1;
            for (const int a : found->second) {
                if (a != consumed && at(a).after == inner) {
                    taken.push_back(a);
                    consumed = at(a).next;
                }
            }
        }
        std::vector<int> joined;
        std::vector<std::pair<int, std::size_t>> meetings;  // the text before, where they meet
        for (const int a : taken) {
            const int b = at(a).next;
            const int p = at(a).previous;
            const int c = at(b).next;
            unindex(a);
            unindex(b);
            std::string& before = after(p);
            if (p >= 0) {
                if (joined.empty() || joined.back() != p) {
                    unindex(p);
                    joined.push_back(p);
                }
                at(p).hash =
                    TextHash::joined(TextHash::joined(at(p).hash, encoded_hash, encoded.size()),
                                     at(b).hash, at(b).after.size());
            }
            before += encoded;
            meetings.emplace_back(p, before.size());
            before += at(b).after;
            at(a).after.clear();
            at(b).after.clear();
            if (p < 0) {
                first_ = c;
            } else {
                at(p).next = c;
            }
            if (c >= 0) {
                at(c).previous = p;
            }
        }
        for (const int p : joined) {
            index(p);
        }
        if (taken.empty()) {
            return Step::unchanged;
        }
        if (encoded.empty()) {
            for (const auto& [p, meeting] : meetings) {
                if (marker_across(p, meeting)) {
                    return Step::left_the_list;
                }
            }
        }
        return Step::changed;
    }

    bool has_pair() const {
        return first_ >= 0 && markers_[static_cast<std::size_t>(first_)].next >= 0;
    }

    std::string text() const {
        std::string out = head_;
        for (int m = first_; m >= 0; m = markers_[static_cast<std::size_t>(m)].next) {
            out += markers_[static_cast<std::size_t>(m)].marker;
            out += markers_[static_cast<std::size_t>(m)].after;
        }
        return out;
    }

  private:
    struct Shadow {
        std::size_t offset;   // from the marker; its marked text begins as far into after
        std::uint64_t front;  // the hash of after up to there, which joins never change
    };

    struct Marker {
        std::string marker;  // as the text has it, in its letter case
        std::string after;
        std::uint64_t hash;  // of after
        bool starts_char;
        int previous;
        int next;
        std::vector<Shadow> shadows;
    };

    MarkerList() = default;

    Marker& at(int m) { return markers_[static_cast<std::size_t>(m)]; }

    std::string& after(int m) { return m < 0 ? head_ : at(m).after; }
    int next(int m) const { return m < 0 ? first_ : markers_[static_cast<std::size_t>(m)].next; }

    // Whether the bytes around the place where two texts met after marker m (or at the head)
    // make a marker across it, with the markers on either side.
    bool marker_across(int m, std::size_t meeting) {
        const std::string& text = after(m);
        std::string near;
        if (meeting < kMarkerSize - 1 && m >= 0) {
            near = at(m).marker.substr(meeting + 1);
        }
        const std::size_t from = meeting < kMarkerSize - 1 ? 0 : meeting - (kMarkerSize - 1);
        near.append(text, from, meeting - from);
        const std::size_t split = near.size();
        near.append(text, meeting, kMarkerSize - 1);
        if (text.size() - meeting < kMarkerSize - 1 && next(m) >= 0) {
            near += at(next(m)).marker.substr(0, kMarkerSize - 1 - (text.size() - meeting));
        }
        for (std::size_t s = 0; s < split; ++s) {
            if (is_marker_at(near, s) && s + kMarkerSize > split) {
                return true;
            }
        }
        return false;
    }

    // The key of the text a shadow of marker m begins, which runs to m's next marker.
    std::uint64_t shadow_key(int m, const Shadow& shadow) {
        const std::size_t rest = at(m).after.size() - shadow.offset;
        return TextHash::key(TextHash::without_front(at(m).hash, shadow.front, rest), rest);
    }

    // Only a marker that starts a character begins a marked text that can be replaced. A shadow
    // always does: the marker it lies in ends any run of lead bytes.
    void index(int m) {
        if (at(m).next < 0) {
            return;
        }
        if (at(m).starts_char) {
            followed_[TextHash::key(at(m).hash, at(m).after.size())].insert(m);
        }
        for (const Shadow& shadow : at(m).shadows) {
            shadowed_.insert(shadow_key(m, shadow));
        }
    }

    void unindex(int m) {
        if (at(m).next < 0) {
            return;
        }
        for (const Shadow& shadow : at(m).shadows) {
            shadowed_.erase(shadowed_.find(shadow_key(m, shadow)));
        }
        if (!at(m).starts_char) {
            return;
        }
        const auto found = followed_.find(TextHash::key(at(m).hash, at(m).after.size()));
        found->second.erase(m);
        if (found->second.empty()) {
            followed_.erase(found);
        }
    }

    std::string head_;
    std::vector<Marker> markers_;
    int first_ = 0;
    // The markers that start a character and have a next, by the hash of the text after them, left
    // to right. A joined text is hashed from its parts, so that a text that keeps growing is not
    // read again at every step.
    std::unordered_map<std::uint64_t, std::set<int>> followed_;
    // The keys of the texts that the shadows of the listed markers begin.
    std::unordered_multiset<std::uint64_t> shadowed_;
};

}  // namespace

// Step by step over a list of the markers, which an index of the texts between them serves: a
// step costs what it replaces, not a search of the whole text. Where texts meet into a new
// marker, the list is made again from the text as it stands, which is where the plain iteration
// would go on from.
int encode_step_by_step(std::string& text) {
    int steps = 0;
    for (;;) {
        std::vector<std::size_t> marks;
        for (std::size_t at = find_marker(text, 0); at != npos; at = find_marker(text, at + 1)) {
            marks.push_back(at);
        }
        if (marks.size() < 2) {
            return steps;
        }
        std::optional<MarkerList> list = MarkerList::of(text, marks);
        if (!list) {
            return steps + encode_plainly(text);
        }
        MarkerList::Step step = MarkerList::Step::changed;
        while (list->has_pair()) {
            step = list->step();
            if (step == MarkerList::Step::unchanged || step == MarkerList::Step::shadow_followed) {
                break;
            }
            ++steps;
            if (step == MarkerList::Step::left_the_list) {
                break;
            }
        }
        text = list->text();
        if (step == MarkerList::Step::shadow_followed) {
            return steps + encode_plainly(text);
        }
        if (step != MarkerList::Step::left_the_list) {
            return steps;
        }
    }
}

}  // namespace picmove::package::tmall536
