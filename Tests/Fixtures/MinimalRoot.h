#pragma once
// A minimal Debian root (a tar file made by scripts/portable-roots) unpacked into a folder of the
// test, in which commands run as on a machine that has nothing of ours installed: each command
// gets a mount namespace of its own (`unshare --mount`, private propagation) in which the host's
// /proc and /dev (and, when asked, the X socket folder /tmp/.X11-unix) are bound into the root,
// then `chroot` into it with only the environment the caller gives. Nothing else of the host is
// visible inside; the network is the host's, so servers on 127.0.0.1 are reachable. The mounts
// exist only in the command's namespace and go with its last process; the object ends whatever
// still runs in the root, checks that nothing is mounted below it and removes the folder without
// following links or crossing into another file system. Needs root. Used on the test's main
// thread.
#include <sys/types.h>

#include <string>
#include <vector>

namespace OrvoTest {

struct TRootRunOptions {
    std::vector<std::string> Environment; // the command's whole environment ("NAME=value")
    bool XSocket = false;                 // bind the host's /tmp/.X11-unix into the root
    std::string OutputFile;               // stdout and stderr appended here (a host path);
                                          // empty: a file beside the root
};

// A command running in the root, in a process group of its own. Ended with SIGKILL (the whole
// group) when the object goes while it still runs.
class TRootProcess {
public:
    TRootProcess(pid_t pid, std::string outputFile) : FPid(pid), FOutputFile(std::move(outputFile)) {}
    ~TRootProcess() { Kill(); }
    TRootProcess(TRootProcess&& other) noexcept;
    TRootProcess(const TRootProcess&) = delete;
    TRootProcess& operator=(const TRootProcess&) = delete;
    TRootProcess& operator=(TRootProcess&&) = delete;

    // Waits at most `seconds` (times the test time factor) for the end: the exit code (128 +
    // signal when killed), or -1 when it still runs; then it is left running.
    int Wait(double seconds);
    // Ends the process group at once (SIGKILL) and collects the child; the exit code as Wait.
    int Kill();
    bool Running() const { return FPid > 0; }
    // Everything the command wrote so far.
    std::string Output() const;

private:
    pid_t FPid = -1;
    int FExitCode = -1;
    std::string FOutputFile;
};

struct TRootRunResult {
    int ExitCode = -1; // exit status, 128 + signal, or -1 when it ran out of time (then killed)
    std::string Output;
};

class TMinimalRoot {
public:
    // Unpacks tarFile into folder (made here; it must not exist). Throws std::runtime_error with
    // the reason when the tar file is missing or cannot be unpacked.
    TMinimalRoot(const std::string& tarFile, std::string folder);
    ~TMinimalRoot();
    TMinimalRoot(const TMinimalRoot&) = delete;
    TMinimalRoot& operator=(const TMinimalRoot&) = delete;

    const std::string& Folder() const { return FFolder; }
    // The host's path of a path inside the root ("/opt/x" -> "<folder>/opt/x").
    std::string HostPath(const std::string& insidePath) const { return FFolder + insidePath; }

    // Starts argv inside the root (argv[0] a path inside it), not waiting.
    TRootProcess Start(const std::vector<std::string>& argv, const TRootRunOptions& options);
    // Runs argv inside the root and waits for it at most `seconds` (times the test time factor).
    TRootRunResult Run(const std::vector<std::string>& argv, const TRootRunOptions& options, double seconds);

private:
    std::string FFolder;
    int FOutputs = 0;
};

} // namespace OrvoTest
