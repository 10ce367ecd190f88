#include "Fixtures/MinimalRoot.h"

#include "Fixtures/ChildProcesses.h"
#include "Platform/Process.h"
#include "Platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using OrvoStore::Platform::TUniqueFd;

namespace OrvoTest {
namespace {

// Runs in the command's own mount namespace (private propagation, so nothing reaches the host's
// mount table): binds what the root borrows from the host, then enters the root with only the
// given environment. The mounts go with the namespace when its last process ends.
const char* const kEnterRoot = R"(set -e
PATH=/usr/sbin:/usr/bin:/sbin:/bin
root=$1 xsocket=$2
shift 2
mount --rbind /dev "$root/dev"
mount --bind /proc "$root/proc"
if [ "$xsocket" = 1 ]; then
  mkdir -p "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
fi
exec chroot "$root" /usr/bin/env -i "$@"
)";

bool KeepTestDirs()
{
    const char* keep = std::getenv("ORVOSTORE_KEEP_TEST_DIRS");
    return keep && std::string(keep) == "1";
}

int StatusCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Mount points as /proc/self/mountinfo writes them (blanks and the like as octal escapes).
std::string Unescaped(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            out.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Mount points of this process's namespace at or below folder, deepest first.
std::vector<std::string> MountsBelow(const std::string& folder)
{
    std::vector<std::string> found;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point))
            continue;
        point = Unescaped(point);
        if (point == folder || point.rfind(folder + "/", 0) == 0)
            found.push_back(point);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return found;
}

// Processes whose root folder is the unpacked root (the commands and whatever they started).
std::vector<pid_t> ProcessesInside(const struct stat& rootStat)
{
    std::vector<pid_t> found;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc)
        return found;
    while (const dirent* entry = readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == getpid())
            continue;
        struct stat st {};
        if (stat(("/proc/" + std::string(entry->d_name) + "/root").c_str(), &st) == 0 && st.st_dev == rootStat.st_dev &&
            st.st_ino == rootStat.st_ino)
            found.push_back(static_cast<pid_t>(pid));
    }
    return found;
}

// Removes everything below the open folder `dir` and answers what could not be removed. Links
// are removed as links; a folder on another file system (a mount left behind) is not entered.
std::vector<std::string> RemoveContents(int dir, dev_t device, const std::string& path)
{
    std::vector<std::string> left;
    const int listFd = dup(dir);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(listFd >= 0 ? fdopendir(listFd) : nullptr, closedir);
    if (!listing) {
        if (listFd >= 0)
            close(listFd);
        return {path};
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing.get()))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    for (const std::string& name : names) {
        struct stat st {};
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            if (unlinkat(dir, name.c_str(), 0) != 0)
                left.push_back(path + "/" + name);
            continue;
        }
        if (st.st_dev != device) {
            left.push_back(path + "/" + name + " (another file system)");
            continue;
        }
        TUniqueFd sub(openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.Get() < 0) {
            left.push_back(path + "/" + name);
            continue;
        }
        auto below = RemoveContents(sub.Get(), device, path + "/" + name);
        left.insert(left.end(), below.begin(), below.end());
        if (below.empty() && unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0)
            left.push_back(path + "/" + name);
    }
    return left;
}

// Removes folder and everything below it, never through a link and never on another file system.
std::vector<std::string> RemoveTree(const std::string& folder)
{
    TUniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.Get() < 0)
        return errno == ENOENT ? std::vector<std::string>{} : std::vector<std::string>{folder};
    struct stat st {};
    if (fstat(dir.Get(), &st) != 0)
        return {folder};
    auto left = RemoveContents(dir.Get(), st.st_dev, folder);
    dir.Reset();
    if (left.empty() && rmdir(folder.c_str()) != 0)
        left.push_back(folder);
    return left;
}

} // namespace

TRootProcess::TRootProcess(TRootProcess&& other) noexcept
    : FPid(other.FPid), FExitCode(other.FExitCode), FOutputFile(std::move(other.FOutputFile))
{
    other.FPid = -1;
}

int TRootProcess::Wait(double seconds)
{
    if (FPid <= 0)
        return FExitCode;
    int status = 0;
    pid_t done = 0;
    WaitUntil([&] { return (done = waitpid(FPid, &status, WNOHANG)) != 0; }, seconds);
    if (done != FPid)
        return -1;
    FPid = -1;
    return FExitCode = StatusCode(status);
}

int TRootProcess::Kill()
{
    if (FPid <= 0)
        return FExitCode;
    // The group: the command and the programs it started without a group of their own.
    kill(-FPid, SIGKILL);
    kill(FPid, SIGKILL);
    int status = 0;
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
    return FExitCode = StatusCode(status);
}

std::string TRootProcess::Output() const
{
    std::ifstream in(FOutputFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TMinimalRoot::TMinimalRoot(const std::string& tarFile, std::string folder) : FFolder(std::move(folder))
{
    if (geteuid() != 0)
        throw std::runtime_error("a minimal root is entered with unshare and chroot, which need root");
    std::error_code ec;
    if (!fs::is_regular_file(tarFile, ec))
        throw std::runtime_error("the minimal root " + tarFile +
                                 " is missing: scripts/portable-roots makes it (once per machine, as root)");
    if (!fs::create_directory(FFolder, ec))
        throw std::runtime_error("cannot make the folder of the root " + FFolder + ": " + ec.message());
    OrvoStore::Platform::TSpawnOptions options;
    options.CaptureOutput = true;
    // As root, tar keeps the owners, modes and device nodes of the root as mmdebstrap made them.
    const auto unpacked =
        OrvoStore::Platform::Spawn({"tar", "--extract", "--numeric-owner", "--file", tarFile, "--directory", FFolder},
                                   options);
    if (!unpacked.Started || unpacked.ExitCode != 0) {
        RemoveTree(FFolder);
        throw std::runtime_error("cannot unpack " + tarFile + ": " + unpacked.Error + unpacked.Output);
    }
}

TMinimalRoot::~TMinimalRoot()
{
    struct stat rootStat {};
    if (lstat(FFolder.c_str(), &rootStat) != 0)
        return;
    // Whatever still runs in the root holds its namespace (and so its mounts) alive.
    for (int round = 0; round < 50; ++round) {
        const auto inside = ProcessesInside(rootStat);
        if (inside.empty())
            break;
        for (pid_t pid : inside)
            kill(pid, SIGKILL);
        usleep(100 * 1000);
    }
    // The mounts live in the commands' namespaces only; one in this namespace would be a leak,
    // undone here before anything is deleted.
    for (const auto& point : MountsBelow(FFolder)) {
        std::fprintf(stderr, "minimal root: %s was still mounted in the test's namespace\n", point.c_str());
        umount2(point.c_str(), MNT_DETACH);
    }
    for (int i = 1; i <= FOutputs; ++i)
        unlink((FFolder + ".output-" + std::to_string(i) + ".txt").c_str());
    if (KeepTestDirs())
        return;
    for (const auto& left : RemoveTree(FFolder))
        std::fprintf(stderr, "minimal root: cannot remove %s\n", left.c_str());
}

TRootProcess TMinimalRoot::Start(const std::vector<std::string>& argv, const TRootRunOptions& options)
{
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
        throw std::runtime_error("a command in the root is named by its absolute path");
    for (const auto& entry : options.Environment)
        if (entry.find('=') == std::string::npos || entry[0] == '-' || entry[0] == '=')
            throw std::runtime_error("not an environment entry: " + entry);
    std::vector<std::string> command = {"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                        kEnterRoot, "enter-root", FFolder, options.XSocket ? "1" : "0"};
    command.insert(command.end(), options.Environment.begin(), options.Environment.end());
    command.insert(command.end(), argv.begin(), argv.end());

    const std::string output =
        options.OutputFile.empty() ? FFolder + ".output-" + std::to_string(++FOutputs) + ".txt" : options.OutputFile;
    TUniqueFd noInput(open("/dev/null", O_RDONLY | O_CLOEXEC));
    OrvoStore::Platform::TSpawnOptions spawn;
    spawn.Wait = false;
    spawn.Reap = false;
    spawn.OutputFile = output;
    spawn.NewProcessGroup = true;
    spawn.StdinFd = noInput.Get();
    const auto started = OrvoStore::Platform::Spawn(command, spawn);
    if (!started.Started)
        throw std::runtime_error("cannot enter the root: " + started.Error);
    return TRootProcess(started.Pid, output);
}

TRootRunResult TMinimalRoot::Run(const std::vector<std::string>& argv, const TRootRunOptions& options, double seconds)
{
    TRootProcess process = Start(argv, options);
    TRootRunResult result;
    result.ExitCode = process.Wait(seconds);
    if (result.ExitCode < 0)
        process.Kill();
    result.Output = process.Output();
    return result;
}

} // namespace OrvoTest
