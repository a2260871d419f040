/*
 * Reads the clock as local time and turns such a time into the Chinese text put directly in front
 * of a log message. Formatting uses just the values passed in.
 */
#include "base/text/timestamp.h"

#include <ctime>
#include <mutex>

namespace picmove::base {

LocalTime current_local_time() {
    // std::localtime shares one buffer across threads; log lines come from worker threads.
    static std::mutex guard;
    const std::time_t now = std::time(nullptr);
    std::lock_guard lock(guard);
    const std::tm* tm = std::localtime(&now);
    // A failed conversion gives all zeros, which prints as "0年0月0日".
    if (tm == nullptr) {
        return {};
    }
    // tm counts years from 1900 and months from 0. The shared buffer is copied before the lock is
    // released.
    return {tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec};
}

std::string timestamp_text(const LocalTime& time) {
    std::string out = std::to_string(time.year) + "年" + std::to_string(time.month) + "月" +
                      std::to_string(time.day) + "日";
    // 9:05:00 ends in "9时5分", but 9:00:07 keeps its zero minute as "9时0分7秒".
    if (time.second != 0) {
        out += std::to_string(time.hour) + "时" + std::to_string(time.minute) + "分" +
               std::to_string(time.second) + "秒";
    } else if (time.minute != 0) {
        out += std::to_string(time.hour) + "时" + std::to_string(time.minute) + "分";
    } else if (time.hour != 0) {
        out += std::to_string(time.hour) + "时";
    }
    return out;
}

std::string log_line(const LocalTime& time, std::string_view message) {
    std::string line = timestamp_text(time);
    line += message;
    return line;
}

}  // namespace picmove::base
