#pragma once
// Child processes for tests of process enumeration, mapping and ending: a copy of `sleep` under
// a name and folder of the test's own (so that nothing else on the machine runs the same image)
// and a guard that ends whatever is still running when the test ends. Used on the test's main
// thread.
#include <sys/types.h>

#include <string>
#include <vector>

namespace OrvoTest {

// Copies the system's sleep program to `path` (made executable); returns `path`.
std::string CopySleepProgram(const std::string& path);

// Starts `program` with the arguments, not waiting (reaped in the background); -1 on failure.
pid_t StartChild(const std::vector<std::string>& argv);

// True when the process exists and is not a zombie.
bool ProcessAlive(pid_t pid);

// Ends (SIGKILL) every process handed to it that still runs, when it goes out of scope.
class TChildGuard {
public:
    TChildGuard() = default;
    ~TChildGuard();
    TChildGuard(const TChildGuard&) = delete;
    TChildGuard& operator=(const TChildGuard&) = delete;
    pid_t Add(pid_t pid);

private:
    std::vector<pid_t> FPids;
};

// How much longer than usual the tests wait for something to happen: the value of
// ORVOSTORE_TEST_TIME_FACTOR (1 to 20, default 1). The sanitizer run sets it, because its
// instrumented programs run several times slower.
double TestTimeFactor();

// Polls `condition` every 20 ms until it holds or `seconds` (times TestTimeFactor) pass; answers
// the last result.
template <typename F>
bool WaitUntil(F condition, double seconds = 20.0);

} // namespace OrvoTest

#include <chrono>
#include <thread>

template <typename F>
bool OrvoTest::WaitUntil(F condition, double seconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * TestTimeFactor());
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
