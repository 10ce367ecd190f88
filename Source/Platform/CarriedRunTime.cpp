/*
 * Keeps the first stage's hand-over in one function-local static, which AdoptRunTimeHandOver fills
 * once from four environment variables it also removes; the getters only read it.
 * RemoveUnusedRunTimes scans the resource folder. It deletes ".RunTime-…" leftovers named with the
 * id of a process that has ended. For each other "RunTime-" folder, it tries an exclusive
 * non-blocking flock on the record, skips the folder when that fails, and otherwise renames it
 * aside and deletes it with nftw.
 */
#include "Platform/CarriedRunTime.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <csignal>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Platform {
namespace {

struct THandOver {
    std::string SetupFile;
    int SetupFd = -1;
    std::string RunTimeFolder;
};

THandOver& HandOver()
{
    // Built on first use, so it exists before AdoptRunTimeHandOver runs and getters return empty
    // values until then.
    static THandOver handOver;
    return handOver;
}

std::string TakeVariable(const char* name)
{
    const char* value = std::getenv(name);
    // The value is copied before the variable is removed from the environment.
    std::string text = value ? value : "";
    ::unsetenv(name);
    return text;
}

int TakeDescriptor(const char* name)
{
    const std::string text = TakeVariable(name);
    // At most six digits, so atoi cannot overflow: "12" gives 12, while "-1" or "3a" give -1.
    // fcntl fails on a number that is not an open descriptor, which also gives -1.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int fd = std::atoi(text.c_str());
    // Kept open for this process only: nothing it starts inherits it.
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 ? fd : -1;
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    // With FTW_DEPTH a folder arrives as FTW_DP after its contents and is removed with rmdir;
    // every other entry is unlinked. Returning -1 stops the walk.
    return (type == FTW_DP ? ::rmdir(path) : ::unlink(path)) == 0 ? 0 : -1;
}

// ".RunTime-<id>.<pid>.part" or ".old" of a process that no longer runs.
bool IsLeftByEndedStage(const std::string& name)
{
    // ".RunTime-ab.4711.part" drops ".part" to ".RunTime-ab.4711", and the pid is "4711". It
    // counts as left only when kill reports ESRCH, so a process of another user (EPERM) keeps its
    // entry. At most nine digits keep stol within pid_t.
    std::string rest = name;
    for (const char* suffix : {".part", ".old"}) {
        const std::string end = suffix;
        if (rest.size() > end.size() && rest.compare(rest.size() - end.size(), end.size(), end) == 0) {
            rest.resize(rest.size() - end.size());
            const std::size_t dot = rest.rfind('.');
            const std::string pid = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
            if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
                return false;
            return ::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH;
        }
    }
    return false;
}

} // namespace

void AdoptRunTimeHandOver()
{
    THandOver& handOver = HandOver();
    const std::string setupFile = TakeVariable(kSetupFileVariable);
    const int setupFd = TakeDescriptor(kSetupFdVariable);
    const std::string runTime = TakeVariable(kRunTimeVariable);
    // The descriptor is made close-on-exec and kept open for the process's lifetime; its number is
    // not stored.
    TakeDescriptor(kRunTimeLockVariable);   // the lock stays held until the process ends
    struct stat st{};
    // Any inconsistent value leaves all three fields empty or -1, yet the variables have already
    // been removed from the environment.
    if (setupFile.empty() || setupFile.front() != '/' || setupFd < 0 || ::fstat(setupFd, &st) != 0 ||
        !S_ISREG(st.st_mode) || runTime.empty() || runTime.front() != '/' || runTime.back() != '/')
        return;
    handOver.SetupFile = setupFile;
    handOver.SetupFd = setupFd;
    handOver.RunTimeFolder = runTime;
}

const std::string& HandedOverSetupFile() { return HandOver().SetupFile; }

std::string OwnProgramFile()
{
    const int fd = HandOver().SetupFd;
    // "/proc/self/fd/N" reopens the handed-over file through the open descriptor rather than by
    // its path.
    return fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string("/proc/self/exe");
}

const std::string& CarriedRunTimeFolder() { return HandOver().RunTimeFolder; }

int RemoveUnusedRunTimes(const std::string& resourceFolder)
{
    DIR* dir = ::opendir(resourceFolder.c_str());
    if (!dir)
        return 0;
    // Both this value and `folder` below end in "/", so the comparison is exact.
    const std::string own = CarriedRunTimeFolder();
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // What a first stage that was killed left: ".RunTime-<id>.<pid>.part" or ".old".
        if (name.rfind(std::string(".") + kRunTimeFolderPrefix, 0) == 0) {
            if (IsLeftByEndedStage(name)) {
                ::nftw((resourceFolder + name).c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
                ++removed;
            }
            continue;
        }
        if (name.rfind(kRunTimeFolderPrefix, 0) != 0)
            continue;
        const std::string folder = resourceFolder + name + "/";
        if (folder == own)
            continue;
        struct stat st{};
        // lstat makes a symbolic link named "RunTime-…" fail S_ISDIR; it is skipped, as are
        // folders of other users.
        if (::lstat((resourceFolder + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // A run-time whose record is missing was never whole; one whose record is locked is in use.
        const int fd = ::open((folder + kRunTimeRecordName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        // The record is opened without O_NOFOLLOW's risk of following a link. When it is missing
        // (fd < 0) the folder is deleted without any lock. An exclusive lock fails while any run
        // holds a shared one.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Moved out of the way under the lock, so no start takes it up while it is deleted.
        const std::string aside = resourceFolder + "." + name + "." + std::to_string(::getpid()) + ".old";
        if (::rename((resourceFolder + name).c_str(), aside.c_str()) == 0) {
            ::nftw(aside.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
            ++removed;
        }
        // The lock is released only here, after the deletion, by closing the record.
        if (fd >= 0)
            ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace OrvoStore::Platform
