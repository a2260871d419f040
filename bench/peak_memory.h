#pragma once

// Peak resident memory, of this process or of a program it runs.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace picmove::bench {

// The most resident memory the process has held since it started.
double peak_resident_mebibytes();

// A figure of this process's /proc/self/status in MiB: "VmRSS" (now), "VmHWM" (its peak since
// its program started, without what the process that started it held).
double status_mebibytes(std::string_view name);

// Brings this process's "VmHWM" down to what it holds now, so that it tells the peak of what
// follows alone.
void reset_peak_resident();

// The kernel's record of a child's peak holds the memory of the process that started it as well,
// when the child shares that memory until it starts its program (as posix_spawn does): started
// from a big benchmark, even /bin/true "peaks" at the benchmark's size. So a benchmark starts the
// program it measures through a launcher of its own, a process just started and still small:
// run_measured is the launcher's side. It runs command, writes the program's peak in MiB to
// peak_file, and returns the program's exit code.
int run_measured(const std::vector<std::string>& command, const std::filesystem::path& peak_file);

// The peak run_measured wrote, or 0 when there is none.
double measured_peak_mebibytes(const std::filesystem::path& peak_file);

}  // namespace picmove::bench
