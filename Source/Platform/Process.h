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
    bool CaptureOutput = false;     // collect stdout and stderr (implies Wait; stdin is /dev/null
                                    // unless StdinFd is given)
    std::vector<std::string> ExtraEnvironment; // "NAME=value" entries added to the environment
    // When not waiting: the process's reaping thread collects the child so that it never
    // lingers as a zombie (that thread ends with the process's statics; a child still running
    // then is left to the system). Set false to collect the exit code yourself with
    // WaitForProcess.
    bool Reap = true;
    int StdinFd = -1;               // when >= 0: becomes the child's standard input
    bool DiscardOutput = false;     // stdout and stderr go to /dev/null (ignored when capturing)
    // When not empty: stdout and stderr are appended to this file, created 0644 if missing
    // (ignored when capturing; takes precedence over DiscardOutput).
    std::string OutputFile;
    // The child leads a process group of its own, so that it and everything it starts can be
    // signalled together (kill with the negative identifier).
    bool NewProcessGroup = false;
    // The child is tied to this process (Platform/ProcessKeeper.h): it leads a process group of
    // its own under a keeper process that ends that group, and every process the child started,
    // when this process ends (also by SIGKILL), and ends what the child left running when the
    // child itself ends. Implies Wait; the result's Pid is the child's.
    bool TiedToThisProcess = false;
};

struct TSpawnResult {
    bool Started = false;
    pid_t Pid = -1;
    int ExitCode = -1;              // when waited: the exit status, or 128 + signal
    std::string Output;             // when captured: stdout and stderr interleaved
    std::string Error;              // why it could not be started
};

// argv[0] is the program (a path, or a name looked up in PATH). A relative path with a "/" is
// taken relative to the caller's working folder, not to options.WorkingFolder. The child gets
// only its standard descriptors; nothing else of this process leaks into it.
TSpawnResult Spawn(const std::vector<std::string>& argv, const TSpawnOptions& options = {});

// Waits for a child started with Wait = false and Reap = false; its exit code, or 128 + signal,
// or -1 when it is not a child of this process.
int WaitForProcess(pid_t pid);
// Sends a signal to a process; false when it does not exist or may not be signalled.
bool SendSignal(pid_t pid, int signal);

struct TRunningProcess {
    pid_t Pid = -1;
    std::string ImagePath;          // resolved /proc/<pid>/exe; empty when not readable
};
std::vector<TRunningProcess> ListProcesses();

// The image path of a process ("" when it cannot be read). A replaced or deleted image is
// reported under the path it was started from.
std::string ProcessImagePath(pid_t pid);
// The files a process maps (its image, libraries, mapped data files), each once.
std::vector<std::string> ProcessMappedFiles(pid_t pid);

// True when some running process other than this one maps the file (per /proc/<pid>/maps) or
// runs it as its image. The file is recognised by identity (device and inode) or by its path.
bool IsFileMappedByProcess(const std::string& path);

// Ends (SIGKILL) every process other than this one whose image is the file at `path`, waits
// briefly until they are gone, and answers how many were ended.
int KillProcessesByImagePath(const std::string& path);

// Opens a file or folder with the desktop's handler (xdg-open), not waiting (the handler is
// reaped in the background); false when the handler cannot be started.
bool ShellOpen(const std::string& path);

// The process's own identifier.
pid_t CurrentProcessId();

} // namespace OrvoStore::Platform
