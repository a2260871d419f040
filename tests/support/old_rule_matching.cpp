/*
 * Compiles a small pattern language into a tree of nodes and finds its matches in a text by plain
 * backtracking. parse turns the pattern into a Sequence, or refuses it, and old_rule_candidates
 * then tries a Matcher at one start after another. The matcher works by continuations: each step
 * gets a function that matches what follows, and a false from it sends the step on to its next
 * way. The captured group is a Span owned by old_rule_candidates that the matcher writes through a
 * reference.
 */
#include "support/old_rule_matching.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>

namespace picmove::testing {
namespace {

bool ends_line(char c) {
    return c == '\n' || c == '\r' || c == '\f';
}

// False at the end of the text, so a closing CR with no LF after it is a whole line end.
bool inside_cr_lf(std::string_view text, std::size_t at) {
    return at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
}

// In "a\r\nb" this holds at 0 and 3 but not at 2, which follows the CR yet lies inside the pair.
bool line_start(std::string_view text, std::size_t at) {
    return (at == 0 || ends_line(text[at - 1])) && !inside_cr_lf(text, at);
}

// In "a\r\nb" this holds at 1 and 4 but not at 2, before the LF of the pair.
bool line_end(std::string_view text, std::size_t at) {
    return (at == text.size() || ends_line(text[at])) && !inside_cr_lf(text, at);
}

// Holds at the very end too, as the loop then has nothing to look at; in "a\n\n" it holds at 1, 2
// and 3.
bool only_line_ends_after(std::string_view text, std::size_t at) {
    for (std::size_t i = at; i < text.size(); ++i) {
        if (!ends_line(text[i])) {
            return false;
        }
    }
    return true;
}

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_word(char c) {
    return (c >= '0' && c <= '9') || (folded(c) >= 'a' && folded(c) <= 'z') || c == '_';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The order matters: parse takes everything from line_start to closing_line_ends for an assertion,
// which consumes nothing and may not be repeated.
enum class Kind {
    byte,
    any,
    word,
    space,
    digit,
    line_start,
    line_end,
    text_start,
    text_end,
    closing_line_ends,
    group
};

// One element with its repetition: "*" is least 0 and most 0, "+" is 1 and 0, "?" is 0 and 1. Only
// a group fills inner.
struct Node {
    Kind kind = Kind::byte;
    char byte = 0;
    std::size_t least = 1;
    std::size_t most = 1;  // 0: no bound
    std::vector<Node> inner;
};

using Sequence = std::vector<Node>;

// The escapes of the language; any other letter or digit after "\\" is outside it, and any other
// character stands for itself.
struct Escape {
    char letter;
    Kind kind;
    char byte = 0;
};
constexpr Escape kEscapes[] = {
    {'w', Kind::word},       {'s', Kind::space},      {'d', Kind::digit},
    {'A', Kind::text_start}, {'z', Kind::text_end},   {'Z', Kind::closing_line_ends},
    {'r', Kind::byte, '\r'}, {'n', Kind::byte, '\n'}, {'f', Kind::byte, '\f'},
};

// Parses until ")" or the end; false for anything outside the language.
bool parse(std::string_view pattern, std::size_t& at, Sequence& sequence, int depth) {
    // On a ")" this stops without consuming it: the group branch below steps over it, while at the
    // top level old_rule_candidates sees that the pattern was not used up and refuses it, as with
    // "a)b".
    while (at < pattern.size() && pattern[at] != ')') {
        Node node;
        const char c = pattern[at++];
        if (c == '(') {
            // There is one Span to capture into, so a group within a group is refused.
            if (depth > 0) {
                return false;
            }
            node.kind = Kind::group;
            // The inner call also succeeds at the end of the pattern, so a group that was never
            // closed is caught by the second test.
            if (!parse(pattern, at, node.inner, depth + 1) || at >= pattern.size()) {
                return false;
            }
            ++at;
        } else if (c == '\\') {
            if (at >= pattern.size()) {
                return false;
            }
            const char e = pattern[at++];
            const auto escape = std::ranges::find(kEscapes, e, &Escape::letter);
            if (escape != std::end(kEscapes)) {
                node.kind = escape->kind;
                node.byte = escape->byte;
            } else if (is_word(e)) {
                return false;
            } else {
                node.byte = e;
            }
        } else if (c == '.') {
            node.kind = Kind::any;
        } else if (c == '^') {
            node.kind = Kind::line_start;
        } else if (c == '$') {
            node.kind = Kind::line_end;
        } else if (c == '*' || c == '+' || c == '?' || c == '[' || c == '{' || c == '|') {
            // A quantifier that follows an element is consumed below, so one that arrives here has
            // nothing to repeat. This also refuses "a*?" and "a**", whose second sign comes here.
            return false;
        } else {
            node.byte = c;
        }
        if (at < pattern.size() &&
            (pattern[at] == '*' || pattern[at] == '+' || pattern[at] == '?')) {
            const bool assertion =
                node.kind >= Kind::line_start && node.kind <= Kind::closing_line_ends;
            if (assertion) {
                return false;
            }
            node.least = pattern[at] == '+' ? 1 : 0;
            node.most = pattern[at] == '?' ? 1 : 0;
            ++at;
        }
        sequence.push_back(std::move(node));
    }
    return true;
}

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool set = false;
};

// Holds a view of the text and a reference to the caller's Span, so both must outlive it.
class Matcher {
  public:
    using Then = std::function<bool(std::size_t)>;

    Matcher(std::string_view text, Span& group) : text_(text), group_(group) {}

    // Whether sequence[index...] matches from at with then accepting where it ends, trying the
    // ways in the order of a backtracking engine: more repetitions before fewer.
    bool match(const Sequence& sequence, std::size_t index, std::size_t at, const Then& then) {
        // The end of a sequence is not yet a match: for a group's inner sequence, then goes on
        // with whatever follows the group.
        if (index == sequence.size()) {
            return then(at);
        }
        const Node& node = sequence[index];
        // Captures this frame by reference, which holds because rest is called only while this
        // call is still running.
        const auto rest = [&](std::size_t from) { return match(sequence, index + 1, from, then); };
        switch (node.kind) {
            case Kind::line_start:
                return line_start(text_, at) && rest(at);
            case Kind::line_end:
                return line_end(text_, at) && rest(at);
            case Kind::text_start:
                return at == 0 && rest(at);
            case Kind::text_end:
                return at == text_.size() && rest(at);
            case Kind::closing_line_ends:
                return only_line_ends_after(text_, at) && rest(at);
            default:
                return repeat(node, 0, at, rest);
        }
    }

  private:
    // For "a*" on "aab" this takes both letters, offers rest position 2, and falls back to 1 and
    // then 0 while rest refuses. Repetitions nest as calls, so the stack grows with the length
    // matched.
    bool repeat(const Node& node, std::size_t done, std::size_t at, const Then& rest) {
        if (node.most == 0 || done < node.most) {
            if (one(node, at, [&](std::size_t next) {
                    // A repetition that took nothing would repeat for ever: it ends the loop.
                    return next == at ? done + 1 >= node.least && rest(next)
                                      : repeat(node, done + 1, next, rest);
                })) {
                return true;
            }
        }
        return done >= node.least && rest(at);
    }

    bool one(const Node& node, std::size_t at, const Then& then) {
        if (node.kind == Kind::group) {
            // The span is set before what follows is tried and put back when that fails, so an
            // abandoned way leaves no capture behind. In a repeated group the last repetition
            // wins: "(a)*b" on "aab" captures the second letter.
            const Span before = group_;
            const bool matched = match(node.inner, 0, at, [&](std::size_t end) {
                const Span outer = group_;
                group_ = {at, end, true};
                if (then(end)) {
                    return true;
                }
                group_ = outer;
                return false;
            });
            if (!matched) {
                group_ = before;
            }
            return matched;
        }
        if (at >= text_.size()) {
            return false;
        }
        const char c = text_[at];
        bool takes = false;
        switch (node.kind) {
            case Kind::any:
                takes = true;
                break;
            case Kind::word:
                takes = is_word(c);
                break;
            case Kind::space:
                takes = is_space(c);
                break;
            case Kind::digit:
                takes = c >= '0' && c <= '9';
                break;
            default:
                // Only Kind::byte gets here, as groups returned above; both sides are folded to
                // ignore ASCII case.
                takes = folded(c) == folded(node.byte);
        }
        return takes && then(at + 1);
    }

    std::string_view text_;
    Span& group_;
};

}  // namespace

// A refused pattern gives nullopt, whereas a valid one that matches nowhere gives an empty vector.
std::optional<std::vector<std::string>> old_rule_candidates(std::string_view pattern,
                                                            std::string_view text) {
    Sequence sequence;
    std::size_t at = 0;
    if (!parse(pattern, at, sequence, 0) || at != pattern.size()) {
        return std::nullopt;
    }
    std::vector<std::string> candidates;
    std::size_t from = 0;
    bool empty_allowed = true;
    // Each round moves from forward or forbids an empty match there, so the loop ends. With "(a*)"
    // on "baa" it finds "" at 0, "aa" at 1 and "" at 3. The bound includes the text's size for
    // that last one.
    while (from <= text.size()) {
        bool found = false;
        for (std::size_t start = from; start <= text.size() && !found; ++start) {
            Span group;
            Matcher matcher(text, group);
            std::size_t end = 0;
            found = matcher.match(sequence, 0, start, [&](std::size_t e) {
                // Refusing inside the continuation, not after the match, makes the matcher try its
                // other ways at this start before the next start is tried.
                if (e == start && start == from && !empty_allowed) {
                    return false;
                }
                end = e;
                return true;
            });
            if (found) {
                // A match whose group took no part, or whose pattern has none, still counts and
                // adds an empty string.
                candidates.emplace_back(group.set
                                            ? text.substr(group.begin, group.end - group.begin)
                                            : std::string_view());
                empty_allowed = end != start;
                from = end;
            }
        }
        if (!found) {
            break;
        }
    }
    return candidates;
}

}  // namespace picmove::testing
