/*
 * Starts child programs with posix_spawn, waits for or reaps them, and inspects other processes
 * through /proc. Spawn builds an absolute or PATH-searched program, a merged environment and file
 * actions that set up stdin, stdout and stderr and close every other descriptor; with
 * TiedToThisProcess it hands the same pieces to StartKeptProgram instead. Children that are not
 * waited for may be given to one process-wide reaper thread. IsFileMappedByProcess and
 * KillProcessesByImagePath compare a file's device, inode and canonical path with each other
 * process's /proc exe link and maps lines.
 */
#include "Platform/Process.h"
#include "Platform/ProcessKeeper.h"
#include "Platform/SignalWaiter.h"

#include "Platform/OsError.h"
#include "Platform/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The current process environment, the base of MergedEnvironment.
extern char** environ;

namespace fs = std::filesystem;

namespace OrvoStore::Platform {
namespace {

// The suffix Linux appends to /proc link and maps paths of files removed after they were opened or
// mapped.
constexpr const char* DeletedSuffix = " (deleted)";

// Owns a posix_spawn file-actions object so that it is destroyed on every return path of Spawn.
class TSpawnFileActions {
public:
    TSpawnFileActions() { posix_spawn_file_actions_init(&FActions); }
    ~TSpawnFileActions() { posix_spawn_file_actions_destroy(&FActions); }
    TSpawnFileActions(const TSpawnFileActions&) = delete;
    TSpawnFileActions& operator=(const TSpawnFileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &FActions; }

private:
    posix_spawn_file_actions_t FActions;
};

// Owns the spawn attributes in the same way.
class TSpawnAttributes {
public:
    TSpawnAttributes() { posix_spawnattr_init(&FAttr); }
    ~TSpawnAttributes() { posix_spawnattr_destroy(&FAttr); }
    TSpawnAttributes(const TSpawnAttributes&) = delete;
    TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;
    posix_spawnattr_t* Get() { return &FAttr; }

private:
    posix_spawnattr_t FAttr;
};

// The environment of this process with `extra` added, a later "NAME=" replacing an earlier one.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        env.emplace_back(*e);
    for (const std::string& entry : extra) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos || eq == 0)
            continue; // not a "NAME=value" entry
        // The name keeps its '=' so that NAME= does not match NAMEX=value; for example an extra
        // PATH=/x replaces the inherited PATH entry.
        const std::string name = entry.substr(0, eq + 1);
        bool replaced = false;
        for (std::string& existing : env) {
            if (existing.compare(0, name.size(), name) == 0) {
                existing = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            env.push_back(entry);
    }
    return env;
}

// The pointers point into `strings`, which must stay alive and unchanged while the array is used;
// the trailing null ends argv or envp.
std::vector<char*> PointerArray(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

int DecodeWaitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A death by signal maps to 128 plus the signal number, as shells report it: SIGKILL (9) gives
    // 137. Any other status gives -1.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int WaitChild(pid_t pid)
{
    int status = 0;
    // Retries on EINTR; any other failure, such as a pid that is no longer a child, gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return DecodeWaitStatus(status);
}

// Collects the children nobody waits for, so that none lingers as a zombie. One thread serves
// the whole process and looks every 100 ms while such children run. It is joined when the
// process's statics are destroyed: a program never ends with it still running; children still
// running then are simply left to the system.
class TChildReaper {
public:
    // Sets FStopping under the lock and wakes the loop, which makes one last round of non-blocking
    // waits and returns.
    ~TChildReaper()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FStopping = true;
        }
        FChanged.notify_all();
        if (FThread.joinable())
            FThread.join();
    }

    void Add(pid_t pid)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Once destruction has begun, new pids are dropped.
        if (FStopping)
            return;
        FPids.push_back(pid);
        // The thread is started by the first pid added.
        if (!FThread.joinable())
            FThread = std::thread([this] { Loop(); });
        FChanged.notify_all();
    }

private:
    void Loop()
    {
        BlockTerminationSignalsInThisThread(); // they belong to the process's signal waiter
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            std::erase_if(FPids, [](pid_t pid) {
                int status = 0;
                const pid_t r = waitpid(pid, &status, WNOHANG);
                // A pid leaves the list once collected, or when waitpid reports ECHILD because it
                // is no longer a waitable child of this process.
                return r == pid || (r < 0 && errno == ECHILD);
            });
            if (FStopping)
                return;
            // With nothing to collect it sleeps until Add or the destructor notifies; otherwise it
            // checks again every 100 ms.
            if (FPids.empty())
                FChanged.wait(lock);
            else
                FChanged.wait_for(lock, std::chrono::milliseconds(100));
        }
    }

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<pid_t> FPids;
    bool FStopping = false;
    std::thread FThread;
};

void ReapInBackground(pid_t pid)
{
    // A function-local static: built on first use with thread-safe initialization and destroyed
    // when the program's statics are.
    static TChildReaper reaper;
    reaper.Add(pid);
}

std::string ReadAll(int fd)
{
    std::string output;
    char buffer[4096];
    for (;;) {
        // Reads until end of file, which comes only when every copy of the write end is closed;
        // errors other than EINTR end the read with what was collected so far.
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return output;
}

bool IsPidName(const std::string& name)
{
    // Only all-digit names are process directories in /proc.
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<pid_t> AllPids()
{
    std::vector<pid_t> pids;
    std::error_code ec;
    // An unreadable /proc gives an empty list; an error during the walk stops it with the pids
    // found so far.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsPidName(name))
            pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return pids;
}

std::string StripDeleted(std::string path)
{
    const size_t n = std::strlen(DeletedSuffix);
    // For example "/opt/app (deleted)" becomes "/opt/app"; a path that is only the suffix is left
    // as it is.
    if (path.size() > n && path.compare(path.size() - n, n, DeletedSuffix) == 0)
        path.resize(path.size() - n);
    return path;
}

std::string ReadLink(const std::string& link)
{
    char buffer[PATH_MAX + 1];
    // readlink adds no terminating zero, so the returned length builds the string; a failure gives
    // an empty string.
    ssize_t n = readlink(link.c_str(), buffer, PATH_MAX);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

// What identifies a file: its device and inode, and its canonical path.
struct TFileIdentity {
    bool HasInode = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Path;

    // The device and inode decide first when both sides have them (inode 0 marks none); otherwise
    // the canonical path is compared with the given path after its deleted suffix is stripped.
    bool Matches(dev_t device, ino_t inode, const std::string& path) const
    {
        if (HasInode && inode != 0 && device == Device && inode == Inode)
            return true;
        return !Path.empty() && StripDeleted(path) == Path;
    }
};

TFileIdentity IdentityOf(const std::string& path)
{
    TFileIdentity id;
    struct stat st{};
    if (stat(path.c_str(), &st) == 0) {
        id.HasInode = true;
        id.Device = st.st_dev;
        id.Inode = st.st_ino;
    }
    std::error_code ec;
    // weakly_canonical resolves the existing part of the path even when the file itself is
    // missing; on any error the lexically normalized input is used.
    fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    id.Path = ec ? fs::path(path).lexically_normal().string() : canonical.string();
    return id;
}

// One line of /proc/<pid>/maps: "address perms offset major:minor inode   path".
struct TMapsLine {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Path;
};

bool ParseMapsLine(const std::string& line, TMapsLine& out)
{
    std::istringstream in(line);
    std::string address, perms, offset, device;
    unsigned long long inode = 0;
    // The first five fields are read by whitespace; the rest of the line, after its padding, is
    // the path.
    if (!(in >> address >> perms >> offset >> device >> inode))
        return false;
    std::string rest;
    std::getline(in, rest);
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos || rest[start] != '/')
        return false; // anonymous or pseudo mapping ([heap], [stack], ...)
    out.Path = rest.substr(start);
    const size_t colon = device.find(':');
    if (colon == std::string::npos)
        return false;
    // Device numbers in maps are hexadecimal major:minor, so fd:01 gives major 253 and minor 1; a
    // malformed number throws, which the callers catch.
    const unsigned major = static_cast<unsigned>(std::stoul(device.substr(0, colon), nullptr, 16));
    const unsigned minor = static_cast<unsigned>(std::stoul(device.substr(colon + 1), nullptr, 16));
    out.Device = makedev(major, minor);
    out.Inode = static_cast<ino_t>(inode);
    return true;
}

bool ImageMatches(pid_t pid, const TFileIdentity& id)
{
    const std::string proc = "/proc/" + std::to_string(pid) + "/exe";
    struct stat st{};
    // stat follows the exe link to the image itself, while the link text serves the path
    // comparison; either one is enough, and with neither the process does not match.
    const bool hasStat = stat(proc.c_str(), &st) == 0;
    const std::string link = ReadLink(proc);
    if (!hasStat && link.empty())
        return false;
    // Without stat, device and inode 0 make Matches fall back to the path.
    return id.Matches(hasStat ? st.st_dev : 0, hasStat ? st.st_ino : 0, link);
}

bool MapsMatch(pid_t pid, const TFileIdentity& id)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    TMapsLine entry;
    while (std::getline(maps, line)) {
        try {
            if (ParseMapsLine(line, entry) && id.Matches(entry.Device, entry.Inode, entry.Path))
                return true;
        } catch (const std::exception&) {
            // a line that does not parse names nothing
        }
    }
    return false;
}

// The program a name without "/" stands for: the first executable file of that name in PATH
// (the default path when it is not set); empty when there is none.
std::string FindInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An unset or empty PATH uses a default list; an empty entry means the current folder, so
    // "/usr/bin::/bin" also tries ./name.
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // Testing start <= size lets a trailing ':' yield one final empty entry, which stands for the
    // current folder.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        const std::string candidate = folder + "/" + name;
        struct stat st{};
        // Only a regular file this process may execute is taken.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(candidate, ec);
            return ec ? candidate : absolute.string();
        }
        start = end + 1;
    }
    return {};
}

// The pipe that carries a child's output back; false with `AError` set when it cannot be made.
bool MakeCapturePipe(TUniqueFd& AReadEnd, TUniqueFd& AWriteEnd, std::string& AError)
{
    int fds[2];
    // O_CLOEXEC keeps the pipe out of other children; the spawn file actions dup the write end
    // onto descriptors 1 and 2, and dup2 clears close-on-exec on those copies.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        AError = "cannot create a pipe: " + SystemErrorText(errno);
        return false;
    }
    AReadEnd.Reset(fds[0]);
    AWriteEnd.Reset(fds[1]);
    return true;
}

// The child's standard streams: its input, and its output and errors captured (into
// `ACaptureFd`), appended to a file or discarded. Only the standard descriptors reach the child:
// sockets, locks and files of this process must not live on in the programs it starts.
void SetStandardStreams(TSpawnFileActions& AActions, const TSpawnOptions& AOptions, int ACaptureFd)
{
    const bool capture = AOptions.CaptureOutput;
    // A given StdinFd wins; otherwise stdin is /dev/null only when capturing and is inherited in
    // every other case.
    if (AOptions.StdinFd >= 0)
        posix_spawn_file_actions_adddup2(AActions.Get(), AOptions.StdinFd, 0);
    else if (capture)
        posix_spawn_file_actions_addopen(AActions.Get(), 0, "/dev/null", O_RDONLY, 0);
    if (capture) {
        posix_spawn_file_actions_adddup2(AActions.Get(), ACaptureFd, 1);
        posix_spawn_file_actions_adddup2(AActions.Get(), ACaptureFd, 2);
    } else if (!AOptions.OutputFile.empty()) {
        posix_spawn_file_actions_addopen(AActions.Get(), 1, AOptions.OutputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        // Errors follow stdout into the same file.
        posix_spawn_file_actions_adddup2(AActions.Get(), 1, 2);
    } else if (AOptions.DiscardOutput) {
        posix_spawn_file_actions_addopen(AActions.Get(), 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(AActions.Get(), 1, 2);
    }
    // Closes every descriptor from 3 upward in the child, after the steps above have put the
    // needed ones on 0 to 2.
    posix_spawn_file_actions_addclosefrom_np(AActions.Get(), 3);
}

// The child starts with no signal blocked and the usual ones at their default, in a process
// group of its own when asked.
void SetSignalsAndGroup(TSpawnAttributes& AAttributes, const TSpawnOptions& AOptions)
{
    sigset_t noSignals, defaultSignals;
    sigemptyset(&noSignals);
    sigemptyset(&defaultSignals);
    // Resetting these to their default keeps this process's ignored or handled dispositions from
    // carrying over, and the empty mask undoes any blocking inherited from the spawning thread.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaultSignals, sig);
    posix_spawnattr_setsigmask(AAttributes.Get(), &noSignals);
    posix_spawnattr_setsigdefault(AAttributes.Get(), &defaultSignals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (AOptions.NewProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Process group 0 means the child's own pid, so the child leads a new group.
        posix_spawnattr_setpgroup(AAttributes.Get(), 0);
    }
    posix_spawnattr_setflags(AAttributes.Get(), flags);
}

// Spawn for a child tied to this process: everything the keeper needs is made here, before
// its fork.
TSpawnResult SpawnTied(std::vector<std::string>& args, std::vector<std::string>& env, const TSpawnOptions& options)
{
    TSpawnResult result;
    // A name without '/' is resolved here with FindInPath; a name not found fails with the ENOENT
    // message.
    const std::string program = args[0].find('/') != std::string::npos ? args[0] : FindInPath(args[0]);
    if (program.empty()) {
        result.Error = "cannot start " + args[0] + ": " + SystemErrorText(ENOENT);
        return result;
    }
    std::vector<char*> argPointers = PointerArray(args);
    std::vector<char*> envPointers = PointerArray(env);

    TUniqueFd readEnd, writeEnd, input, output;
    if (options.CaptureOutput) {
        if (!MakeCapturePipe(readEnd, writeEnd, result.Error))
            return result;
    } else if (!options.OutputFile.empty()) {
        output.Reset(open(options.OutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        if (!output.Valid()) {
            result.Error = "cannot open " + options.OutputFile + ": " + SystemErrorText(errno);
            return result;
        }
    } else if (options.DiscardOutput) {
        output.Reset(open("/dev/null", O_WRONLY | O_CLOEXEC));
    }
    // Capturing without a given stdin gives the child /dev/null as input, as the file actions do
    // in Spawn.
    if (options.StdinFd < 0 && options.CaptureOutput)
        input.Reset(open("/dev/null", O_RDONLY | O_CLOEXEC));

    TKeptProgram kept;
    // These pointers refer to locals, args and env, which all outlive the StartKeptProgram call.
    kept.Program = program.c_str();
    kept.Argv = argPointers.data();
    kept.Envp = envPointers.data();
    kept.WorkingFolder = options.WorkingFolder.empty() ? nullptr : options.WorkingFolder.c_str();
    kept.Stdin = options.StdinFd >= 0 ? options.StdinFd : input.Get();
    kept.Stdout = options.CaptureOutput ? writeEnd.Get() : output.Get();
    kept.Stderr = kept.Stdout;
    const TKeptStart started = StartKeptProgram(kept);
    // The parent's copies of the child's descriptors are closed right after the start, so ReadAll
    // sees end of file once the program closes its output.
    writeEnd.Reset();
    output.Reset();
    input.Reset();
    // A keeper that started but reported an error is still waited for, so it leaves no zombie.
    if (started.Keeper < 0 || started.Error != 0) {
        result.Error = "cannot start " + args[0] + ": " + SystemErrorText(started.Error);
        if (started.Keeper >= 0)
            WaitChild(started.Keeper);
        return result;
    }
    result.Started = true;
    // The pid is the program's, while the exit code comes from waiting for the keeper; this path
    // always waits, whatever Wait and Reap say.
    result.Pid = started.Program;
    if (options.CaptureOutput)
        result.Output = ReadAll(readEnd.Get());
    result.ExitCode = WaitChild(started.Keeper);
    return result;
}

} // namespace

TSpawnResult Spawn(const std::vector<std::string>& argv, const TSpawnOptions& options)
{
    TSpawnResult result;
    if (argv.empty() || argv[0].empty()) {
        result.Error = "no program given";
        return result;
    }
    const bool capture = options.CaptureOutput;
    // Capturing forces a wait: output is read to end of stream before the child is waited for.
    const bool wait = options.Wait || capture;

    std::vector<std::string> args = argv;
    const bool hasSlash = args[0].find('/') != std::string::npos;
    // A relative path with a slash, such as bin/tool, is made absolute against the current folder,
    // because a WorkingFolder change in the child would otherwise change what it names.
    if (hasSlash && args[0][0] != '/') {
        std::error_code ec;
        args[0] = fs::absolute(args[0], ec).string();
    }
    std::vector<std::string> env = MergedEnvironment(options.ExtraEnvironment);
    if (options.TiedToThisProcess)
        return SpawnTied(args, env, options);
    std::vector<char*> argPointers = PointerArray(args);
    std::vector<char*> envPointers = PointerArray(env);

    TUniqueFd readEnd, writeEnd;
    if (capture && !MakeCapturePipe(readEnd, writeEnd, result.Error))
        return result;
    TSpawnFileActions actions;
    SetStandardStreams(actions, options, writeEnd.Get());
    if (!options.WorkingFolder.empty())
        posix_spawn_file_actions_addchdir_np(actions.Get(), options.WorkingFolder.c_str());
    TSpawnAttributes attributes;
    SetSignalsAndGroup(attributes, options);

    pid_t pid = -1;
    // posix_spawnp searches PATH for a name without a slash; a name with one is used as given.
    const int rc = hasSlash
        ? posix_spawn(&pid, args[0].c_str(), actions.Get(), attributes.Get(), argPointers.data(), envPointers.data())
        : posix_spawnp(&pid, args[0].c_str(), actions.Get(), attributes.Get(), argPointers.data(), envPointers.data());
    if (rc != 0) {
        result.Error = "cannot start " + argv[0] + ": " + SystemErrorText(rc);
        return result;
    }
    result.Started = true;
    result.Pid = pid;
    if (capture) {
        // The parent's write end must close before reading, or ReadAll would never see end of
        // file.
        writeEnd.Reset();
        result.Output = ReadAll(readEnd.Get());
    }
    if (wait)
        result.ExitCode = WaitChild(pid);
    else if (options.Reap)
        ReapInBackground(pid);
    return result;
}

int WaitForProcess(pid_t pid) { return pid > 0 ? WaitChild(pid) : -1; }

// pid > 0 excludes 0 and negative values, which kill would take as process groups.
bool SendSignal(pid_t pid, int signal) { return pid > 0 && kill(pid, signal) == 0; }

pid_t CurrentProcessId() { return getpid(); }

std::string ProcessImagePath(pid_t pid)
{
    // Empty when the link cannot be read, for example when the process has ended.
    return StripDeleted(ReadLink("/proc/" + std::to_string(pid) + "/exe"));
}

std::vector<TRunningProcess> ListProcesses()
{
    std::vector<TRunningProcess> processes;
    for (pid_t pid : AllPids())
        processes.push_back({pid, ProcessImagePath(pid)});
    return processes;
}

std::vector<std::string> ProcessMappedFiles(pid_t pid)
{
    // A set drops duplicate paths, since one file is often mapped in several segments, and gives
    // them in sorted order.
    std::set<std::string> files;
    if (std::string image = ProcessImagePath(pid); !image.empty())
        files.insert(image);
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    TMapsLine entry;
    while (std::getline(maps, line)) {
        try {
            if (ParseMapsLine(line, entry))
                files.insert(StripDeleted(entry.Path));
        } catch (const std::exception&) {
            // a line that does not parse names nothing
        }
    }
    return {files.begin(), files.end()};
}

bool IsFileMappedByProcess(const std::string& path)
{
    if (path.empty())
        return false;
    const TFileIdentity id = IdentityOf(path);
    const pid_t self = getpid();
    for (pid_t pid : AllPids()) {
        // This process is skipped, so a file it maps itself does not count.
        if (pid == self)
            continue;
        if (ImageMatches(pid, id) || MapsMatch(pid, id))
            return true;
    }
    return false;
}

int KillProcessesByImagePath(const std::string& path)
{
    if (path.empty())
        return 0;
    const TFileIdentity id = IdentityOf(path);
    const pid_t self = getpid();
    std::vector<pid_t> killed;
    for (pid_t pid : AllPids()) {
        // Only processes whose exe image matches are sent SIGKILL, not those that merely map the
        // file.
        if (pid != self && ImageMatches(pid, id) && kill(pid, SIGKILL) == 0)
            killed.push_back(pid);
    }
    // SIGKILL is delivered asynchronously; callers go on to replace the file, so wait (briefly)
    // until no ended process runs the image any more. A zombie has no image.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The 5-second deadline is shared by all killed pids, not granted to each.
    for (pid_t pid : killed) {
        while (ImageMatches(pid, id) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Counts the kills sent, whether or not each process was seen gone before the deadline.
    return static_cast<int>(killed.size());
}

bool ShellOpen(const std::string& path)
{
    if (path.empty())
        return false;
    TSpawnOptions options;
    options.Wait = false;
    options.DiscardOutput = true;
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    // xdg-open runs in the file's folder when that folder exists; only whether it started is
    // reported, since it is not waited for.
    if (!parent.empty() && fs::is_directory(parent, ec))
        options.WorkingFolder = parent.string();
    return Spawn({"xdg-open", path}, options).Started;
}

} // namespace OrvoStore::Platform
