#pragma once

// The progress line of a run that the window's status bar and the command line show: done and
// failed of the total, pictures per second and the time still to go.

#include <chrono>
#include <string>

#include "engine/run/run_observer.h"

namespace picmove::engine {

// "完成 120 / 2000 张，失败 3 张，每秒 35.2 张，剩余约 53秒" (UTF-8); the rate and the time
// left appear once a row has ended, the time left only while the run moves (not paused, not
// ended). elapsed is the time the run moved. in_hand: the longest that a row the workers hold
// may still take. The estimate comes from the rate alone, so below that it would promise an end
// that a slow picture may still hold off: then no time left is shown.
std::string progress_text(const RunCounts& counts, std::chrono::steady_clock::duration elapsed,
                          bool moving = true, std::chrono::steady_clock::duration in_hand = {});

// "53秒", "2分5秒", "1时4分".
std::string duration_text(std::chrono::seconds time);

}  // namespace picmove::engine
