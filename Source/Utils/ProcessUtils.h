#pragma once
// Starting, finding and ending processes. Programs are always started from an argument vector,
// never through a command string, so no text from outside can change what runs.
// Any thread may call these functions; a call that waits blocks only its caller.
#include <string>
#include <sys/types.h>
#include <vector>

namespace OrvoStore {

// Opens the file or folder with the desktop's handler, working folder = the file's folder, not
// waiting; the result is not checked. There is no way to hand parameters to a document
// handler: parameters are given to `file` itself when it is a program.
void ShellOpen(const std::string& file, const std::vector<std::string>& parameters = {});

// Starts the program with the parameters in its own folder; waits for its end when asked (and
// then gives its exit code when exitCode is set). False when it cannot be started.
bool RunProcess(const std::string& exe, const std::vector<std::string>& parameters, bool wait,
                int* exitCode = nullptr);

// Runs the script with "/bin/sh <script>" in the working folder, standard output and error
// collected into `output`, and waits for its end. False when the shell cannot be started.
bool RunCommandCapture(const std::string& script, const std::string& folder, std::string& output);

// True when a running process has the name (ignoring case) as the file name of its image, or
// the path as its image.
bool IsProcessRunning(const std::string& name);
// True when a process other than this one maps the file at `path` (runs it or loaded it).
bool IsModuleInUse(const std::string& path);
// True when a process other than this one maps a file with this file name, ignoring case.
bool IsModuleFileNameInUse(const std::string& fileName);
// Ends every other process whose image is the file at `path`.
void KillProcessesByPath(const std::string& path);
// The image path of a process; empty when it cannot be read.
std::string ProcessImagePath(pid_t process);
// Ends this process at once with exit code 0 (output buffers are flushed first).
[[noreturn]] void EndProgram();

} // namespace OrvoStore
