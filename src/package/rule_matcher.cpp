#include "package/rule_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "package/rule_error_words.h"
#include "package/rule_pattern.h"

namespace picmove::package {
namespace {

constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
// Deep enough for any backtracking a rule over description HTML needs; only touched pages cost.
constexpr PCRE2_SIZE kJitStackMost = 8 * 1024 * 1024;

template <typename Handle, void (*Free)(Handle*)>
struct Owned {
    Handle* handle = nullptr;
    Owned() = default;
    explicit Owned(Handle* h) : handle(h) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (handle != nullptr) {
            Free(handle);
        }
    }
};

using CompileContext = Owned<pcre2_compile_context, pcre2_compile_context_free>;
using MatchContext = Owned<pcre2_match_context, pcre2_match_context_free>;
using MatchData = Owned<pcre2_match_data, pcre2_match_data_free>;
using JitStack = Owned<pcre2_jit_stack, pcre2_jit_stack_free>;

// A match context with a JIT stack of its own, which it needs for as long as it is used.
struct Matching {
    MatchContext context{pcre2_match_context_create(nullptr)};
    JitStack stack{pcre2_jit_stack_create(kJitStackStart, kJitStackMost, nullptr)};

    Matching() {
        if (context.handle != nullptr) {
            pcre2_jit_stack_assign(context.handle, nullptr, stack.handle);
        }
    }
};

// An empty text still needs a valid address.
PCRE2_SPTR subject_of(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

struct Match {
    int result = PCRE2_ERROR_NOMATCH;  // PCRE2's: negative when there is none
    PCRE2_SIZE start = 0;
    PCRE2_SIZE end = 0;
    std::string_view candidate;  // empty when sub-match 1 took no part
};

}  // namespace

struct RuleMatcher::Compiled {
    pcre2_code* code = nullptr;
    bool jit = false;  // whether the machine code is there, which needs no checks per match

    ~Compiled() { pcre2_code_free(code); }
};

RuleMatcher::RuleMatcher(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
RuleMatcher::RuleMatcher(RuleMatcher&&) noexcept = default;
RuleMatcher& RuleMatcher::operator=(RuleMatcher&&) noexcept = default;
RuleMatcher::~RuleMatcher() = default;

Result<RuleMatcher> RuleMatcher::compile(std::string_view rule) {
    const Result<MatcherPattern> pattern = matcher_pattern(rule);
    if (!pattern) {
        return pattern.failure();
    }
    const CompileContext context(pcre2_compile_context_create(nullptr));
    if (context.handle == nullptr) {
        return Failure{rule_error_words(PCRE2_ERROR_NOMEMORY)};
    }
    // The pattern says itself where lines end. With CR among PCRE2's own line ends, a failed
    // attempt at a CR LF would step over its LF, where a match may start.
    pcre2_set_newline(context.handle, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    auto compiled = std::make_unique<Compiled>();
    compiled->code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern->text.data()), pattern->text.size(),
                      PCRE2_CASELESS | PCRE2_DOTALL, &error, &error_offset, context.handle);
    if (compiled->code == nullptr) {
        const std::size_t at = pattern->rule_offsets[std::min(error_offset, pattern->text.size())];
        return Failure{with_rule_place(rule_error_words(error), at)};
    }
    // Without the machine-code compiler the rule still matches, only slower.
    compiled->jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;
    return RuleMatcher(std::move(compiled));
}

Result<void> RuleMatcher::for_each_candidate(
    std::string_view text, const std::function<bool(std::string_view)>& found) const {
    const MatchData data(pcre2_match_data_create_from_pattern(compiled_->code, nullptr));
    const Matching matching;
    if (data.handle == nullptr || matching.context.handle == nullptr) {
        return Failure{rule_error_words(PCRE2_ERROR_NOMEMORY)};
    }
    const PCRE2_SPTR subject = subject_of(text);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.handle);
    const auto match_at = [&](PCRE2_SIZE offset, uint32_t options) {
        Match match;
        // A package gives a match every hundred bytes or so: the checks pcre2_match makes before
        // each would cost more than some of the matches.
        match.result = compiled_->jit
                           ? pcre2_jit_match(compiled_->code, subject, text.size(), offset, options,
                                             data.handle, matching.context.handle)
                           : pcre2_match(compiled_->code, subject, text.size(), offset, options,
                                         data.handle, matching.context.handle);
        if (match.result >= 0) {
            match.start = ovector[0];
            match.end = ovector[1];
            if (match.result >= 2 && ovector[2] != PCRE2_UNSET) {
                match.candidate = text.substr(ovector[2], ovector[3] - ovector[2]);
            }
        }
        return match;
    };
    PCRE2_SIZE offset = 0;
    uint32_t options = 0;
    while (offset <= text.size()) {
        const Match match = match_at(offset, options);
        if (match.result == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (match.result < 0) {
            return Failure{rule_error_words(match.result)};
        }
        if (!found(match.candidate)) {
            break;
        }
        // After an empty match the next one may start at the same place, but not be empty
        // there.
        options = match.end == match.start ? PCRE2_NOTEMPTY_ATSTART : 0;
        offset = match.end;
    }
    return {};
}

Result<void> RuleMatcher::replace_all(std::string& text, std::string_view format) const {
    const MatchData data(pcre2_match_data_create_from_pattern(compiled_->code, nullptr));
    const Matching matching;
    if (data.handle == nullptr || matching.context.handle == nullptr) {
        return Failure{rule_error_words(PCRE2_ERROR_NOMEMORY)};
    }
    // A lazy scan spends a step of the limit on every byte it passes, so PCRE2's own limit would
    // give up on an "<a" that nothing closes for more than its ten million bytes, where the
    // engine the clean-up passes were written for, whose bound grew with the text, finished.
    std::uint32_t built_in = 0;
    pcre2_config(PCRE2_CONFIG_MATCHLIMIT, &built_in);
    pcre2_set_match_limit(matching.context.handle,
                          static_cast<std::uint32_t>(std::min<std::uint64_t>(
                              std::uint64_t{built_in} + text.size(), UINT32_MAX)));

    // Most texts hold nothing for a pass, and are then left without a copy.
    const PCRE2_SPTR subject = subject_of(text);
    const int found = pcre2_match(compiled_->code, subject, text.size(), 0, 0, data.handle,
                                  matching.context.handle);
    if (found == PCRE2_ERROR_NOMATCH) {
        return {};
    }
    if (found < 0) {
        return Failure{rule_error_words(found)};
    }
    const PCRE2_SIZE first = pcre2_get_ovector_pointer(data.handle)[0];
    const auto substitute = [&](std::string& out) {
        PCRE2_SIZE length = out.size();
        const int result = pcre2_substitute(
            compiled_->code, subject, text.size(), first,
            PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH,
            data.handle, matching.context.handle, subject_of(format), format.size(),
            reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        // The length of the new text, or, when the room was too short, the room it needs.
        if (result >= 0 || result == PCRE2_ERROR_NOMEMORY) {
            out.resize(length);
        }
        return result;
    };
    // Most replacements make the text no longer, and one pass with room for it then does.
    std::string replaced(text.size() + 1, '\0');
    int result = substitute(replaced);
    if (result == PCRE2_ERROR_NOMEMORY) {
        result = substitute(replaced);
    }
    if (result < 0) {
        return Failure{rule_error_words(result)};
    }
    text = std::move(replaced);
    return {};
}

}  // namespace picmove::package
