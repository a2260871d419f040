/*
 * Converts package cells between base64 and marked GBK text, starting again from the beginning of
 * the package after each replacement. Decoding puts a long base64 cell back as plain text between
 * two markers; encoding takes such a pair and leaves base64 in its place, without the markers.
 * Both loops carry the whole package in one string and end when a pass has nothing left to change.
 */
#include "support/tmall536_reference.h"

#include <boost/regex.hpp>
#include <optional>
#include <set>

#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "package/tmall536.h"

namespace picmove::testing {
namespace {

const std::string kMarker(package::kTmall536Marker);

std::string replace_marked(const std::string& text, const std::string& inner,
                           const std::string& replacement) {
    const std::string whole = kMarker + inner + kMarker;
    std::string out;
    std::size_t done = 0;
    for (std::size_t at = base::find_text_folded(text, whole); at != std::string::npos;) {
        // The folded search ignores the case of inner as well, so its bytes are compared exactly
        // here. A refused place is left by one byte only, because its closing marker may open the
        // next occurrence.
        if (text.compare(at + kMarker.size(), inner.size(), inner) == 0) {
            out += text.substr(done, at - done) + replacement;
            done = at + whole.size();
            at = base::find_text_folded(text, whole, done);
        } else {
            at = base::find_text_folded(text, whole, at + 1);
        }
    }
    return out + text.substr(done);
}

}  // namespace

std::string reference_tmall536_decode(std::string text) {
    // One non-blank and at least 300 more characters, so 301 in all; tabs and line breaks are
    // allowed among the 300, and a match can span several cells.
    const boost::regex cell("\\t(\\S[^:_\"\\-]{300,})\\t",
                            boost::regex::perl | boost::regex::icase);
    // Remembered by text, so that a search from the start passes over them; each round refuses a
    // new candidate, replaces one or returns.
    std::set<std::string> rejected;
    for (;;) {
        std::optional<std::string> chosen;
        bool rejected_one = false;
        for (boost::sregex_iterator m(text.begin(), text.end(), cell), end; m != end; ++m) {
            const std::string c = (*m)[1].str();
            if (rejected.contains(c)) {
                continue;
            }
            if (!base::is_well_formed_base64(c)) {
                rejected.insert(c);
                rejected_one = true;
                break;
            }
            chosen = c;
            break;
        }
        if (rejected_one) {
            continue;
        }
        if (!chosen) {
            return text;
        }
        text = base::replace_all(
            text, *chosen, kMarker + base::utf8_to_gb18030(base::base64_decode(*chosen)) + kMarker);
    }
}

std::string reference_tmall536_encode(std::string text) {
    // The shortest stretch between two markers is taken, across line breaks too because of mod_s.
    const boost::regex marked("#1#a#b#3#(.*?)#1#a#b#3#",
                              boost::regex::perl | boost::regex::icase | boost::regex::mod_s);
    for (;;) {
        boost::smatch m;
        if (!boost::regex_search(text, m, marked)) {
            return text;
        }
        const std::string inner = m[1].str();
        std::string next =
            replace_marked(text, inner, base::base64_encode(base::gbk_to_utf8(inner)));
        // An unchanged text would give the same match again without end.
        if (next == text) {
            return text;
        }
        text = std::move(next);
    }
}

}  // namespace picmove::testing
