#pragma once
// Processes: started from an argument vector (never through a shell string), enumerated through
// /proc, tested for mapped files, ended by image path. Any thread may call these functions;
// a call that waits blocks only its caller.
#include <string>
#include <sys/types.h>
#include <vector>

namespace OrvoStore::Platform {

struct TSpawnOptions {
    std::string WorkingFolder;      // empty: the caller's
    bool Wait = true;               // wait for the end
    bool CaptureOutput = false;     // collect stdout and stderr (implies Wait)
    std::vector<std::string> ExtraEnvironment; // "NAME=value" entries added to the environment
};

struct TSpawnResult {
    bool Started = false;
    pid_t Pid = -1;
    int ExitCode = -1;              // when waited: the exit status, or 128 + signal
    std::string Output;             // when captured: stdout and stderr interleaved
    std::string Error;              // why it could not be started
};

// argv[0] is the program (a path, or a name looked up in PATH).
TSpawnResult Spawn(const std::vector<std::string>& argv, const TSpawnOptions& options = {});

struct TRunningProcess {
    pid_t Pid = -1;
    std::string ImagePath;          // resolved /proc/<pid>/exe; empty when not readable
};
std::vector<TRunningProcess> ListProcesses();

// True when some running process other than this one maps the file (per /proc/<pid>/maps) or
// runs it as its image.
bool IsFileMappedByProcess(const std::string& path);

// Ends every process (other than this one) whose image path equals `path`; the number ended.
int KillProcessesByImagePath(const std::string& path);

// Opens a file or folder with the desktop's handler (xdg-open), not waiting; false when the
// handler cannot be started.
bool ShellOpen(const std::string& path);

} // namespace OrvoStore::Platform
