#pragma once
// Runs one benchmark client as a child process (standard output discarded) and measures its wall
// time, processor time and peak resident memory (wait4's ru_maxrss, and the whole process tree's,
// sampled). Used from the benchmark's main thread; the sampling runs on a thread of its own.
#include <string>
#include <vector>

namespace OrvoBench {

struct TRun {
    double Seconds = 0;
    double CpuSeconds = 0; // user + system time of the child and the children it waited for
    long PeakKb = 0;     // the largest single process (wait4's ru_maxrss)
    long TreePeakKb = 0; // the largest sum of resident memory of the child and its descendants
                         // at one moment, sampled every 10 ms (shared libraries count per process)
    long TreePssPeakKb = 0; // the same with proportional set sizes: what the tree costs the machine
    int ExitCode = -1;
};

// argv[0] is a path or a name looked up in PATH; throws std::runtime_error when it cannot start.
// Dirty file data of earlier steps is flushed (sync) before the clock starts.
TRun RunChild(const std::vector<std::string>& argv);

// The end of a benchmark's run: removes its work folder, unless ORVOBENCH_KEEP is set (it is
// then named on standard error for a look), and answers ARc.
int EndBenchRun(const std::string& AWork, int ARc);

} // namespace OrvoBench
