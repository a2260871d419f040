#pragma once

// The timestamp text that starts every log line.

#include <string>
#include <string_view>

namespace picmove::base {

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalTime current_local_time();

// "2026年12月14日9时5分" style, UTF-8: the date always, then the time down to its last non-zero
// part.
std::string timestamp_text(const LocalTime& time);

// A log message (UTF-8, with its own leading spaces and closing "\r\n") after the timestamp.
std::string log_line(const LocalTime& time, std::string_view message);

}  // namespace picmove::base
