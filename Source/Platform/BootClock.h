#pragma once
// The clock of the program's waits on a peer. Unlike the monotonic clock it keeps counting
// while the system is suspended, so that a watch observing it at short intervals sees a system
// that slept, like a process that was stopped (SIGSTOP ... SIGCONT), as one jump between two of
// its observations, and can tell that time from a peer's silence.
// Any thread.
#include <chrono>

namespace OrvoStore::Platform {

// CLOCK_BOOTTIME as a steady_clock time point (only differences between two values mean anything).
std::chrono::steady_clock::time_point BootClockNow();

} // namespace OrvoStore::Platform
