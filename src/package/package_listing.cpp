#include "package/package_listing.h"

#include <algorithm>
#include <atomic>
#include <boost/regex.hpp>
#include <exception>
#include <optional>
#include <thread>
#include <unordered_set>

#include "package/package_file.h"
#include "package/tmall536.h"
#include "text/encoding.h"
#include "text/file_bytes.h"
#include "text/gbk_search.h"

namespace picmove::package {
namespace {

void skip_rule_line(const text::LogSink& log, std::size_t number, const std::string& reason) {
    log("  第" + std::to_string(number) + "条提取规则无法使用，已跳过：" +
        text::gbk_to_utf8(reason) + "\r\n");
}

bool is_dropped_candidate(std::string_view candidate) {
    return candidate.empty() || text::contains(candidate, "href") ||
           text::contains(candidate, "item.tao");
}

struct RuleOutcome {
    std::vector<std::string> rows;
    std::optional<std::string> failure;  // why the rule was skipped
    bool stopped = false;
};

RuleOutcome run_rule(std::string_view text, const std::string& pattern, bool tmall536,
                     const std::stop_token& stop) {
    RuleOutcome outcome;
    try {
        const boost::regex rule(pattern, boost::regex::perl | boost::regex::icase);
        const boost::cregex_iterator end;
        for (boost::cregex_iterator match(text.data(), text.data() + text.size(), rule);
             match != end; ++match) {
            if (stop.stop_requested()) {
                outcome.stopped = true;
                return outcome;
            }
            std::string candidate = (*match)[1].str();
            if (is_dropped_candidate(candidate)) {
                continue;
            }
            if (tmall536) {
                // "\" is also the second byte of characters such as 運 (B9 5C), which stay whole.
                candidate = text::replace_all(candidate, "\\", "");
            }
            if (text::contains(candidate, "|")) {
                candidate.insert(0, 1, '#');
            }
            outcome.rows.push_back(std::move(candidate));
        }
    } catch (const std::exception& error) {
        outcome.rows.clear();
        outcome.failure = error.what();
    }
    return outcome;
}

// Some exports put a space between the opening quote and the address.
void repair_special_code(std::string& text, const text::LogSink& log) {
    if (text::contains(text, "\" http")) {
        log("  发现特殊代码，正在预处理……\r\n");
        text = text::replace_all_folded(text, "\" http", "\"http");
        log("  预处理完毕……\r\n");
    }
}

}  // namespace

std::string prepare_package_text(std::string text, const ListingSwitches& switches,
                                 const text::LogSink& log) {
    repair_special_code(text, log);
    if (switches.tmall536) {
        decode_tmall536_cells(text, log);
        // The descriptions of 5.36 cells were Base64 until now, out of the first repair's reach.
        repair_special_code(text, log);
    }
    if (text::find_text_folded(text, "_.webp") != std::string::npos) {
        text = text::replace_all_folded(text, "_.webp", "");
    }
    return text;
}

MatchedRows match_rules(std::string_view text, const std::vector<std::string>& rule_patterns,
                        const ListingSwitches& switches, const text::LogSink& log,
                        std::stop_token stop) {
    // The last rule finds the marketplace's own pictures; it runs only when protected pictures
    // are to be handled.
    std::size_t runnable = rule_patterns.size();
    if (runnable > 0 && !switches.protected_pictures) {
        --runnable;
    }
    // Each rule is a full pass over a package of up to hundreds of megabytes, so the rules run
    // side by side; their rows and log lines are put together in rule order afterwards.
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
    {
        const std::size_t helpers =
            std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), runnable);
        std::vector<std::jthread> pool;
        for (std::size_t t = 1; t < helpers; ++t) {
            pool.emplace_back(work);
        }
        work();
    }

    MatchedRows matched;
    matched.stopped = std::ranges::any_of(outcomes, &RuleOutcome::stopped);
    if (matched.stopped) {
        return matched;
    }
    for (std::size_t i = 0; i < runnable; ++i) {
        if (outcomes[i].failure) {
            skip_rule_line(log, i + 1, *outcomes[i].failure);
            continue;
        }
        matched.rows.insert(matched.rows.end(), std::make_move_iterator(outcomes[i].rows.begin()),
                            std::make_move_iterator(outcomes[i].rows.end()));
    }
    return matched;
}

void remove_duplicate_rows(std::vector<std::string>& rows) {
    std::vector<bool> first(rows.size(), false);
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            first[i] = seen.insert(rows[i]).second;
        }
    }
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
                           const ListingSwitches& switches, const text::LogSink& log,
                           AddressList& list, std::stop_token stop) {
    ListingResult result;
    list.clear();
    log("  开始提取待处理图片地址……\r\n");
    // Taken before reading: a change made while reading shows as a different file at the start.
    result.stamp = stamp_package(path);
    Result<std::string> bytes = text::read_file_bytes(path);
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
            result.package_text =
                prepare_package_text(package_text_from_bytes(std::move(*bytes)), switches, log);
        }
    }
    const bool stopped_before_rules = stop.stop_requested();
    MatchedRows matched;
    if (!stopped_before_rules) {
        matched = match_rules(result.package_text, rule_patterns, switches, log, stop);
    }
    if (stopped_before_rules || matched.stopped) {
        result.stopped = true;
        log(kListingStoppedLine);
        return result;
    }
    std::vector<std::string>& rows = matched.rows;
    remove_duplicate_rows(rows);
    list.append_rows(rows);
    result.row_count = list.row_count();
    log("  读取成功，成功提取了：  " + std::to_string(result.row_count) +
        "  张不重复待处理图片\r\n");
    return result;
}

}  // namespace picmove::package
