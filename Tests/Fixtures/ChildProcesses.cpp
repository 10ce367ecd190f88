/*
 * Helpers that start, watch and end child processes for tests, plus a shared time factor for
 * waits. StartChild hands back a pid or -1, which TChildGuard::Add can take directly; ProcessAlive
 * reads /proc, so the guard's destructor can tell when a child is gone.
 */
#include "Fixtures/ChildProcesses.h"

#include "Platform/Process.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace OrvoTest {

double TestTimeFactor()
{
    // Read once per process, so a change to the variable after the first call has no effect.
    static const double factor = [] {
        const char* value = std::getenv("ORVOSTORE_TEST_TIME_FACTOR");
        const double parsed = value ? std::strtod(value, nullptr) : 1.0;
        // strtod gives 0 for junk and NaN fails every comparison, so both fall to 1; "3" gives 3
        // and "50" is capped at 20.
        return parsed >= 1.0 ? std::min(parsed, 20.0) : 1.0; // junk and NaN give 1
    }();
    return factor;
}

std::string CopySleepProgram(const std::string& path)
{
    const fs::path source = fs::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep";
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);
    // Mode 0755, so the copy can be run as the test's own user.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec);
    return path;
}

pid_t StartChild(const std::vector<std::string>& argv)
{
    OrvoStore::Platform::TSpawnOptions options;
    options.Wait = false;
    const auto result = OrvoStore::Platform::Spawn(argv, options);
    return result.Started ? result.Pid : -1;
}

bool ProcessAlive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // "pid (comm) S ...": the state follows the last ")".
    const size_t close = line.rfind(')');
    // A missing or unreadable stat file counts as not alive; Z (zombie) and X (dead) also count as
    // gone.
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z'
        && line[close + 2] != 'X';
}

pid_t TChildGuard::Add(pid_t pid)
{
    // Non-positive pids, such as StartChild's -1, are not kept, so the destructor never signals
    // them.
    if (pid > 0)
        FPids.push_back(pid);
    return pid;
}

TChildGuard::~TChildGuard()
{
    // Every child is signalled before any wait, so the waits overlap instead of adding up.
    for (pid_t pid : FPids)
        if (ProcessAlive(pid))
            kill(pid, SIGKILL);
    for (pid_t pid : FPids)
        WaitUntil([pid] { return !ProcessAlive(pid); }, 5.0);
}

} // namespace OrvoTest
