#include "package/package_listing.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "base/files/file_bytes.h"
#include "base/system/large_pages.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "package/package_file.h"
#include "package/rule_matcher.h"
#include "package/tmall536.h"

namespace picmove::package {
namespace {

void skip_rule_line(const base::LogSink& log, std::size_t number, const std::string& reason) {
    log("  第" + std::to_string(number) + "条提取规则无法使用，已跳过：" + reason + "\r\n");
}

bool is_dropped_candidate(std::string_view candidate) {
    return candidate.empty() || base::contains(candidate, "href") ||
           base::contains(candidate, "item.tao");
}

// The texts of candidates that listing changed ("#" put in front, "\" taken out), kept in blocks
// that stay where they are until the rows are made: a package gives hundreds of thousands of
// candidates, most of them as they stand in the package text.
class ChangedTexts {
  public:
    ChangedTexts() = default;
    ChangedTexts(ChangedTexts&& other) noexcept
        : blocks_(std::move(other.blocks_)), used_(std::exchange(other.used_, kBlock)) {}
    ChangedTexts& operator=(ChangedTexts&& other) noexcept {
        std::swap(blocks_, other.blocks_);
        std::swap(used_, other.used_);
        return *this;
    }
    ~ChangedTexts() {
        for (const Block& block : blocks_) {
            Allocator{}.deallocate(block.bytes, block.size);
        }
    }

    std::string_view hold(std::string_view front, std::string_view rest) {
        const std::size_t size = front.size() + rest.size();
        if (blocks_.empty() || blocks_.back().size - used_ < size) {
            const std::size_t block_size = std::max(kBlock, size);
            blocks_.push_back({Allocator{}.allocate(block_size), block_size});
            used_ = 0;
        }
        char* at = blocks_.back().bytes + used_;
        std::memcpy(at, front.data(), front.size());
        std::memcpy(at + front.size(), rest.data(), rest.size());
        used_ += size;
        return {at, size};
    }

  private:
    using Allocator = base::LargePageAllocator<char>;
    static constexpr std::size_t kBlock = base::kLargePage;
    struct Block {
        char* bytes;
        std::size_t size;
    };
    std::vector<Block> blocks_;
    std::size_t used_ = kBlock;
};

// Hundreds of thousands of candidates, filled once.
using Candidates = std::vector<std::string_view, base::LargePageAllocator<std::string_view>>;

struct RuleOutcome {
    Candidates candidates;  // in the package text or in changed
    ChangedTexts changed;
    std::optional<std::string> failure;  // why the rule was skipped
    bool stopped = false;
};

RuleOutcome run_rule(std::string_view text, const std::string& pattern, bool tmall536,
                     const std::stop_token& stop) {
    RuleOutcome outcome;
    const Result<RuleMatcher> rule = RuleMatcher::compile(pattern);
    if (!rule) {
        outcome.failure = rule.reason();
        return outcome;
    }
    // Room for a candidate every 256 bytes, which few packages pass: memory taken but never
    // touched costs nothing, and each growth would copy every candidate into fresh memory.
    outcome.candidates.reserve(text.size() / 256);
    const Result<void> matched = rule->for_each_candidate(text, [&](std::string_view found) {
        if (stop.stop_requested()) {
            outcome.stopped = true;
            return false;
        }
        if (is_dropped_candidate(found)) {
            return true;
        }
        // "\" is also the second byte of characters such as 運 (B9 5C), which stay whole.
        const std::string unescaped = tmall536 ? base::replace_all(found, "\\", "") : "";
        const std::string_view candidate = tmall536 ? unescaped : found;
        const std::string_view marker = base::contains(candidate, "|") ? "#" : "";
        outcome.candidates.push_back(candidate.size() == found.size() && marker.empty()
                                         ? found
                                         : outcome.changed.hold(marker, candidate));
        return true;
    });
    if (!matched) {
        outcome.candidates.clear();
        outcome.failure = matched.reason();
    }
    return outcome;
}

// Runs the rules in order, side by side, each to its end unless stopped.
std::vector<RuleOutcome> run_rules(std::string_view text,
                                   const std::vector<std::string>& rule_patterns,
                                   const ListingSwitches& switches, const std::stop_token& stop) {
    // The last rule finds the marketplace's own pictures; it runs only when protected pictures
    // are to be handled.
    std::size_t runnable = rule_patterns.size();
    if (runnable > 0 && !switches.protected_pictures) {
        --runnable;
    }
    // Each rule is a full pass over a package of up to hundreds of megabytes.
    std::vector<RuleOutcome> outcomes(runnable);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < runnable; i = next++) {
            if (stop.stop_requested()) {
                outcomes[i].stopped = true;
                continue;
            }
            outcomes[i] = run_rule(text, rule_patterns[i], switches.tmall536, stop);
        }
    };
    const std::size_t helpers =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), runnable);
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < helpers; ++t) {
        pool.emplace_back(work);
    }
    work();
    // The helpers write into outcomes: they end before it is handed on, whether or not the
    // compiler builds it in the caller's place.
    for (std::jthread& helper : pool) {
        helper.join();
    }
    return outcomes;
}

// The candidates of every rule that ran as one sequence in rule order, without a copy of them.
class CandidatesInRuleOrder {
  public:
    explicit CandidatesInRuleOrder(const std::vector<RuleOutcome>& outcomes) : outcomes_(outcomes) {
        for (const RuleOutcome& outcome : outcomes) {
            size_ += outcome.candidates.size();
            ends_.push_back(size_);
        }
    }

    std::size_t size() const { return size_; }

    std::string_view operator[](std::size_t position) const {
        const auto rule =
            static_cast<std::size_t>(std::ranges::upper_bound(ends_, position) - ends_.begin());
        const std::size_t start = rule == 0 ? 0 : ends_[rule - 1];
        return outcomes_[rule].candidates[position - start];
    }

  private:
    const std::vector<RuleOutcome>& outcomes_;
    std::vector<std::size_t> ends_;  // of each rule's candidates in the sequence
    std::size_t size_ = 0;
};

// False when a stop came before every rule had run to its end; else logs each rule skipped.
bool every_rule_ran(const std::vector<RuleOutcome>& outcomes, const base::LogSink& log) {
    if (std::ranges::any_of(outcomes, &RuleOutcome::stopped)) {
        return false;
    }
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].failure) {
            skip_rule_line(log, i + 1, *outcomes[i].failure);
        }
    }
    return true;
}

// A hash of a row text, eight bytes at a time: rows are tens of bytes each and close to a million,
// and the standard library's hash takes them a byte or so at a time. Equal hashes are still
// compared byte for byte.
std::uint64_t row_text_hash(std::string_view text) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = text.size() * kMultiplier;
    const auto mix = [&hash](std::uint64_t word) {
        hash = std::rotl(hash ^ (word * kMultiplier), 29) * 0xBF58476D1CE4E5B9u;
    };
    std::size_t at = 0;
    std::uint64_t word = 0;
    for (; at + sizeof word <= text.size(); at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        mix(word);
    }
    if (at < text.size()) {
        word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        mix(word);
    }
    hash ^= hash >> 31;
    hash *= 0x94D049BB133111EBu;
    return hash ^ (hash >> 29);
}

// Runs work(part) for parts 0 to parts - 1 on as many threads, this one among them.
template <typename Work>
void in_parts(std::size_t parts, const Work& work) {
    std::vector<std::jthread> helpers;
    for (std::size_t part = 1; part < parts; ++part) {
        helpers.emplace_back([&work, part] { work(part); });
    }
    work(0);
}

// A part of the work for each of up to four cores, none smaller than this many items: a thread
// costs more than a few thousand rows, and past four the heaps of the threads that make rows cost
// more fresh memory than they save time.
std::size_t parts_for(std::size_t items) {
    constexpr std::size_t kLeastPerPart = std::size_t{1} << 15;
    constexpr std::size_t kMostParts = 4;
    return std::clamp<std::size_t>(
        items / kLeastPerPart, 1,
        std::min<std::size_t>(kMostParts, std::max(1u, std::thread::hardware_concurrency())));
}

// The range of items of one of parts even parts.
std::pair<std::size_t, std::size_t> part_range(std::size_t items, std::size_t parts,
                                               std::size_t part) {
    return {items * part / parts, items * (part + 1) / parts};
}

// Whether each text is the first of its kind, byte for byte; text_at(i) gives text i. A package
// gives hundreds of thousands of rows, each a look into memory that no cache holds: the texts are
// split among the cores by their hash, so that equal texts meet in one part, and each part keeps
// its own table.
template <typename TextAt>
std::vector<char> first_of_each(std::size_t count, const TextAt& text_at) {
    const std::size_t parts = parts_for(count);
    std::vector<std::size_t> hashes(count);
    in_parts(parts, [&](std::size_t part) {
        const auto [begin, end] = part_range(count, parts, part);
        for (std::size_t i = begin; i < end; ++i) {
            hashes[i] = row_text_hash(text_at(i));
        }
    });
    // The part from the high bits of the hash, the slot from the low ones.
    const auto part_of = [parts](std::size_t hash) {
        return (hash >> (sizeof(std::size_t) * 4)) % parts;
    };
    std::vector<char> first(count, 0);
    in_parts(parts, [&](std::size_t part) {
        std::size_t own = 0;
        for (const std::size_t hash : hashes) {
            own += part_of(hash) == part ? 1 : 0;
        }
        // Open addressing over the positions of the texts kept so far, half full at most: a node
        // per row would cost more than their text. Positions fit 32 bits: every row is a match of
        // its own in a text held in memory.
        const std::size_t slots = std::bit_ceil(own * 2 + 2);
        // A kept text's position + 1; 0 when free.
        std::vector<std::uint32_t, base::LargePageAllocator<std::uint32_t>> kept_at(slots, 0);
        for (std::size_t i = 0; i < count; ++i) {
            if (part_of(hashes[i]) != part) {
                continue;
            }
            const std::string_view candidate = text_at(i);
            std::size_t slot = hashes[i] & (slots - 1);
            while (kept_at[slot] != 0 && (hashes[kept_at[slot] - 1] != hashes[i] ||
                                          text_at(kept_at[slot] - 1) != candidate)) {
                slot = (slot + 1) & (slots - 1);
            }
            if (kept_at[slot] == 0) {
                kept_at[slot] = static_cast<std::uint32_t>(i + 1);
                first[i] = 1;
            }
        }
    });
    return first;
}

// base::replace_all_folded for a replacement no longer than the pattern, done in place: a
// package text is too big to hold twice.
void replace_all_folded_in_place(std::string& text, std::string_view pattern,
                                 std::string_view replacement) {
    std::vector<std::size_t> found;
    for (std::size_t at = base::find_text_folded(text, pattern); at != std::string::npos;
         at = base::find_text_folded(text, pattern, at + pattern.size())) {
        found.push_back(at);
    }
    if (found.empty()) {
        return;
    }
    std::size_t written = found.front();
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::memcpy(text.data() + written, replacement.data(), replacement.size());
        written += replacement.size();
        const std::size_t kept = found[i] + pattern.size();
        const std::size_t kept_end = i + 1 < found.size() ? found[i + 1] : text.size();
        std::memmove(text.data() + written, text.data() + kept, kept_end - kept);
        written += kept_end - kept;
    }
    text.resize(written);
}

// Some exports put a space between the opening quote and the address.
void repair_special_code(std::string& text, const base::LogSink& log) {
    if (base::contains(text, "\" http")) {
        log("  发现特殊代码，正在预处理……\r\n");
        replace_all_folded_in_place(text, "\" http", "\"http");
        log("  预处理完毕……\r\n");
    }
}

// What the rules found: each rule's candidates, in the package text or in texts of their own,
// and whether each, in rule order, is the first of its row text.
struct FoundRows {
    std::vector<RuleOutcome> outcomes;
    std::vector<char> first;
};

// A listing up to its rows: the package read into result, its text prepared and the rules run
// over it. Nothing when it was stopped before the rules were through (logged, and result says so).
std::optional<FoundRows> find_rows(const std::filesystem::path& path,
                                   const std::vector<std::string>& rule_patterns,
                                   const ListingSwitches& switches, const base::LogSink& log,
                                   std::stop_token stop, ListingResult& result) {
    log("  开始提取待处理图片地址……\r\n");
    // Taken before reading: a change made while reading shows as a different file at the start.
    result.stamp = stamp_package(path);
    Result<std::string> bytes = base::read_file_bytes(path);
    result.package_read = bytes.ok();
    if (!bytes) {
        result.stamp.reset();
    } else {
        result.text_after_zero = holds_text_after_zero(*bytes);
        if (result.text_after_zero) {
            log(kTextAfterZeroLine);
        }
        // The text steps are full passes of their own over a big package.
        if (!stop.stop_requested()) {
            PackageRead read = read_package_text(std::move(*bytes));
            result.decoded_whole = read.whole;
            if (!read.whole) {
                log(kNotDecodedWholeLine);
            }
            if (result.stamp) {
                result.stamp->encoding = read.encoding;
                result.stamp->whole = read.whole;
            }
            result.package_text = prepare_package_text(std::move(read.text), switches, log);
        }
    }
    FoundRows found;
    bool ran = false;
    if (!stop.stop_requested()) {
        found.outcomes = run_rules(result.package_text, rule_patterns, switches, stop);
        ran = every_rule_ran(found.outcomes, log);
    }
    if (!ran) {
        result.stopped = true;
        log(kListingStoppedLine);
        return std::nullopt;
    }
    // Only the first of every row text becomes a row: most candidates need no text of their
    // own until then.
    const CandidatesInRuleOrder candidates(found.outcomes);
    found.first =
        first_of_each(candidates.size(), [&candidates](std::size_t i) { return candidates[i]; });
    return found;
}

// The rows as texts of their own, the found candidates given up as their rows are made.
std::vector<std::string> make_rows(FoundRows& found) {
    const std::vector<char>& first = found.first;
    std::vector<std::string> rows(static_cast<std::size_t>(std::ranges::count(first, 1)));
    base::advise_large_pages(rows.data(), rows.size() * sizeof(std::string));
    std::size_t position = 0;
    std::size_t row = 0;
    for (RuleOutcome& outcome : found.outcomes) {
        // The rows of a rule made side by side, each part from where the kept ones before it end.
        const std::size_t count = outcome.candidates.size();
        const std::size_t parts = parts_for(count);
        std::vector<std::size_t> first_row(parts + 1, row);
        for (std::size_t part = 0; part < parts; ++part) {
            const auto [begin, end] = part_range(count, parts, part);
            first_row[part + 1] =
                first_row[part] +
                static_cast<std::size_t>(
                    std::count(first.begin() + static_cast<std::ptrdiff_t>(position + begin),
                               first.begin() + static_cast<std::ptrdiff_t>(position + end), 1));
        }
        in_parts(parts, [&](std::size_t part) {
            const auto [begin, end] = part_range(count, parts, part);
            std::size_t at = first_row[part];
            for (std::size_t i = begin; i < end; ++i) {
                if (first[position + i] != 0) {
                    rows[at++] = std::string(outcome.candidates[i]);
                }
            }
        });
        position += count;
        row = first_row[parts];
        // A rule's candidates go as its rows come, so that the two are not held whole at once.
        outcome = RuleOutcome();
    }
    return rows;
}

void log_row_count(const base::LogSink& log, int row_count) {
    log("  读取成功，成功提取了：  " + std::to_string(row_count) + "  张不重复待处理图片\r\n");
}

}  // namespace

std::string prepare_package_text(std::string text, const ListingSwitches& switches,
                                 const base::LogSink& log) {
    repair_special_code(text, log);
    if (switches.tmall536) {
        decode_tmall536_cells(text, log);
        // The descriptions of 5.36 cells were Base64 until now, out of the first repair's reach.
        repair_special_code(text, log);
    }
    replace_all_folded_in_place(text, "_.webp", "");
    return text;
}

MatchedRows match_rules(std::string_view text, const std::vector<std::string>& rule_patterns,
                        const ListingSwitches& switches, const base::LogSink& log,
                        std::stop_token stop) {
    const std::vector<RuleOutcome> outcomes = run_rules(text, rule_patterns, switches, stop);
    MatchedRows matched;
    matched.stopped = !every_rule_ran(outcomes, log);
    if (!matched.stopped) {
        const CandidatesInRuleOrder candidates(outcomes);
        matched.rows.reserve(candidates.size());
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            matched.rows.emplace_back(candidates[i]);
        }
    }
    return matched;
}

void remove_duplicate_rows(std::vector<std::string>& rows) {
    const std::vector<char> first =
        first_of_each(rows.size(), [&rows](std::size_t i) { return std::string_view(rows[i]); });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (first[i]) {
            if (kept != i) {
                rows[kept] = std::move(rows[i]);
            }
            ++kept;
        }
    }
    rows.resize(kept);
}

ListingResult list_package(const std::filesystem::path& path,
                           const std::vector<std::string>& rule_patterns,
                           const ListingSwitches& switches, const base::LogSink& log,
                           AddressList& list, std::stop_token stop) {
    ListingResult result;
    list.clear();
    std::optional<FoundRows> found =
        find_rows(path, rule_patterns, switches, log, std::move(stop), result);
    if (!found) {
        return result;
    }
    list.take_rows(make_rows(*found));
    result.row_count = list.row_count();
    log_row_count(log, result.row_count);
    return result;
}

ListingResult read_package_rows(const std::filesystem::path& path,
                                const std::vector<std::string>& rule_patterns,
                                const ListingSwitches& switches, const base::LogSink& log,
                                const RowReader& read_row, std::stop_token stop) {
    ListingResult result;
    const std::optional<FoundRows> found =
        find_rows(path, rule_patterns, switches, log, std::move(stop), result);
    if (!found) {
        return result;
    }
    result.row_count = static_cast<int>(std::ranges::count(found->first, 1));
    log_row_count(log, result.row_count);
    std::size_t position = 0;
    for (const RuleOutcome& outcome : found->outcomes) {
        for (const std::string_view candidate : outcome.candidates) {
            if (found->first[position++] != 0) {
                read_row(candidate);
            }
        }
    }
    return result;
}

}  // namespace picmove::package
