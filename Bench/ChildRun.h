#pragma once
// Runs one benchmark client as a child process (standard output discarded) and measures its wall
// time, processor time and peak resident memory (wait4's ru_maxrss). Used from the benchmark's main thread.
#include <string>
#include <vector>

namespace OrvoBench {

struct TRun {
    double Seconds = 0;
    double CpuSeconds = 0; // user + system time of the child and the children it waited for
    long PeakKb = 0;
    int ExitCode = -1;
};

// argv[0] is a path or a name looked up in PATH; throws std::runtime_error when it cannot start.
// Dirty file data of earlier steps is flushed (sync) before the clock starts.
TRun RunChild(const std::vector<std::string>& argv);

// The end of a benchmark's run: removes its work folder, unless ORVOBENCH_KEEP is set (it is
// then named on standard error for a look), and answers ARc.
int EndBenchRun(const std::string& AWork, int ARc);

} // namespace OrvoBench
