#pragma once
// Test servers run as child processes on 127.0.0.1. A TServerProcess owns its child's process
// group and ends it (SIGTERM, then SIGKILL) when destroyed, so no server outlives its test.
// Used from the test's main thread.
#include <string>
#include <sys/types.h>
#include <vector>

namespace OrvoTest {

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeTcpPort();
// True once something accepts connections on 127.0.0.1:port, false after timeoutMs.
bool WaitForTcpPort(int port, int timeoutMs);

class TServerProcess {
public:
    TServerProcess() = default;
    ~TServerProcess();
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;

    // Starts argv[0] (a path or a name in PATH) in its own process group, stdout and stderr
    // appended to logFile (or discarded when empty). Throws std::runtime_error when it cannot start.
    void Start(const std::vector<std::string>& argv, const std::string& logFile = {},
               const std::vector<std::string>& extraEnvironment = {});
    // Ends the process group and waits for the child; safe to call twice.
    void Stop();
    bool Running() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
};

} // namespace OrvoTest
