#include "Platform/Power.h"

#include "Platform/Process.h"
#include "Platform/SystemPaths.h"
#include "Platform/UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvoStore::Platform {
namespace {

std::string Timestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

// One line appended in a single write, so that lines of several processes never mix.
bool RecordRequest(const std::string& what)
{
    const std::string folder = MachineStateFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    TUniqueFd fd(open((folder + "power-requests.log").c_str(),
                      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.Valid())
        return false;
    const std::string line = Timestamp() + " pid " + std::to_string(getpid()) + " " + what + "\n";
    return write(fd.Get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

} // namespace

struct TKeepAwake::Impl {
    bool Recorded = false;
    pid_t Inhibitor = -1;
    TUniqueFd Lifeline; // the inhibitor's stdin: closing it (or this process ending) frees it
};

TKeepAwake::TKeepAwake() : FImpl(std::make_unique<Impl>())
{
    if (IsSystemRootRedirected()) {
        FImpl->Recorded = RecordRequest("keep-awake begin");
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    TUniqueFd readEnd(fds[0]);
    FImpl->Lifeline.Reset(fds[1]);
    // `cat` holds the inhibitor until its input closes, which also happens when this process
    // dies, so a crash never leaves the system unable to sleep.
    TSpawnOptions options;
    options.Wait = false;
    options.Reap = false;
    options.StdinFd = readEnd.Get();
    options.DiscardOutput = true;
    TSpawnResult started = Spawn({"systemd-inhibit", "--what=sleep:idle", "--who=OrvoStore",
                                  "--why=Installazione in corso", "--mode=block", "cat"},
                                 options);
    if (started.Started)
        FImpl->Inhibitor = started.Pid;
    else
        FImpl->Lifeline.Reset();
}

TKeepAwake::~TKeepAwake()
{
    if (FImpl->Recorded)
        RecordRequest("keep-awake end");
    if (FImpl->Inhibitor > 0) {
        FImpl->Lifeline.Reset();
        WaitForProcess(FImpl->Inhibitor);
    }
}

bool RequestRestart()
{
    if (IsSystemRootRedirected())
        return RecordRequest("restart");
    TSpawnResult result = Spawn({"systemctl", "reboot"});
    return result.Started && result.ExitCode == 0;
}

} // namespace OrvoStore::Platform
