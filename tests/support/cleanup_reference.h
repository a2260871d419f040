#pragma once

// The clean-up passes as Boost.Regex ran them, with its format syntax and its give-up, for the
// tests to hold the PCRE2 passes against.

#include <string>

#include "base/log_sink.h"
#include "engine/rewrite/cleanup_passes.h"

namespace picmove::testing {

// The passes and their log lines; where Boost gives up on a pattern, the line that says so has
// words of its own.
void reference_cleanup_passes(std::string& package_text, const engine::CleanupSwitches& switches,
                              const base::LogSink& log);

}  // namespace picmove::testing
