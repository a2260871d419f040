/*
 * Checks an index that tells which of its keys a text begins with. keys_found asks it at each
 * position, handing over the rest of the text from there, and notes the keys in the order they are
 * reported. One test compares these notes with fixed answers, another ends the search early, and
 * the last compares them with a plain search over random keys. Longer keys must come first, and a
 * key given twice is reported twice.
 */
#include "base/text/prefix_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace picmove::base {
namespace {

// Every key found at every position of text, as "position:key" in the order they are found.
std::vector<std::string> keys_found(const std::vector<std::string>& keys, std::string_view text) {
    // The views point into keys, which outlives the index.
    const PrefixIndex index(std::vector<std::string_view>(keys.begin(), keys.end()));
    std::vector<std::string> found;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // False from the callback asks for the next key, true would end the search; as it is never
        // true here, any_prefix must return false too.
        const bool stopped = index.any_prefix(text.substr(at), [&](int k) {
            found.push_back(std::to_string(at) + ":" + std::string(index.key(k)));
            return false;
        });
        EXPECT_FALSE(stopped);
    }
    return found;
}

TEST(PrefixIndex, FindsEveryKeyStandingAtEachPositionLongestFirst) {
    struct Case {
        std::vector<std::string> keys;
        std::string text;
        std::vector<std::string> expected;
    };
    // In "xabcab" the text from position 1 is "abcab": "abc" and "ab" fit, "abcd" fails at its
    // last letter. The last text is cut into two literals because "\x40a" would be read as one
    // longer escape.
    const std::vector<Case> cases = {
        {{"ab", "abc", "abcd", "b"}, "xabcab", {"1:abc", "1:ab", "2:b", "4:ab", "5:b"}},
        {{"ab", "ab"}, "ab", {"0:ab", "0:ab"}},
        {{}, "abc", {}},
        {{"zz", "abcd"}, "abc", {}},
        {{"c", "bc", "abc"}, "xxabc", {"2:abc", "3:bc", "4:c"}},
        {{"a", "ab", "ac"}, "ad", {"0:a"}},
        {{"http://a/", "http://a/b.jpg", "http://a/c.jpg"},
         "http://a/bz http://a/c.jpg",
         {"0:http://a/", "12:http://a/c.jpg", "12:http://a/"}},
        {{"a\x01", "a\xFF", "\x81\x40", "\x81"},
         "a\xFF\x81\x40"
         "a\x01",
         {"0:a\xFF", "2:\x81\x40", "2:\x81", "4:a\x01"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keys_found(c.keys, c.text), c.expected) << c.text;
    }
}

TEST(PrefixIndex, StopsAtTheFirstKeyFoundTrue) {
    const std::vector<std::string> keys = {"a", "abc", "ab"};
    const PrefixIndex index(std::vector<std::string_view>(keys.begin(), keys.end()));
    std::vector<int> asked;
    EXPECT_TRUE(index.any_prefix("abcd", [&](int k) {
        asked.push_back(k);
        return k == 2;
    }));
    // k is a key's place in the list as given, not in order of length: "abc" is 1 and "ab" is 2,
    // where the search stops, so "a" is never asked.
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
}

TEST(PrefixIndex, AgreesWithTryingEveryKey) {
    // The fixed seed gives the same keys and texts on every run, so a failing round can be
    // repeated.
    std::mt19937 random(11);
    // Few letters make shared beginnings frequent, and the bytes from 0x80 up are negative where
    // char is signed.
    const std::string alphabet = "ab\x7F\x80\xFF";
    const auto some_text = [&](std::size_t longest) {
        // The length is 1 to longest, so no key is empty.
        std::string text(1 + random() % longest, ' ');
        for (auto& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> keys;
        for (int k = 0, count = static_cast<int>(random() % 12); k < count; ++k) {
            keys.push_back(some_text(4));
        }
        const std::string text = some_text(40);
        std::vector<std::string> expected;
        for (std::size_t at = 0; at < text.size(); ++at) {
            std::vector<std::string> here;
            for (const auto& key : keys) {
                if (std::string_view(text).substr(at).starts_with(key)) {
                    here.push_back(std::to_string(at) + ":" + key);
                }
            }
            // All entries here share the same "at:" beginning, so their sizes order them by key
            // length: "3:ab" comes before "3:a". Keys of equal length at one position are the same
            // key.
            std::stable_sort(here.begin(), here.end(),
                             [](const auto& a, const auto& b) { return a.size() > b.size(); });
            expected.insert(expected.end(), here.begin(), here.end());
        }
        ASSERT_EQ(keys_found(keys, text), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace picmove::base
