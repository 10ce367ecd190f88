#include "FirstStage/RunTimeFolder.h"

#include "FirstStage/RunTimeUnpack.h"
#include "Platform/CarriedRunTime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace OrvoStore::Stage {
namespace {

constexpr const char* kRecordHeader = "orvostore-run-time 1";

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_DP)
        return ::rmdir(path) == 0 ? 0 : -1;
    return ::unlink(path) == 0 ? 0 : -1;
}

// Deletes a tree of ours without following links (there are none in a run-time we made).
void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool PrivateRegular(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// Whether the folder holds what its record lists, as this user's and nobody else's.
bool IsWhole(const std::string& folder, int recordFd)
{
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return false;
    struct stat record{};
    if (::fstat(recordFd, &record) != 0 || !PrivateRegular(record) || record.st_size > (1 << 20))
        return false;
    std::string text(static_cast<std::size_t>(record.st_size), '\0');
    if (::pread(recordFd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        return false;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kRecordHeader)
        return false;
    int entries = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind, path;
        unsigned long long size = 0;
        if (!(fields >> kind) || (kind == "f" && !(fields >> size)) || !(fields >> path))
            return false;
        if (path.find("..") != std::string::npos || path.front() == '/')
            return false;
        struct stat entry{};
        if (::lstat((folder + path).c_str(), &entry) != 0 || entry.st_uid != ::geteuid())
            return false;
        if (kind == "d" ? !S_ISDIR(entry.st_mode) || (entry.st_mode & 077) != 0
                        : !PrivateRegular(entry) || static_cast<unsigned long long>(entry.st_size) != size)
            return false;
        ++entries;
    }
    return entries > 0;
}

void WriteRecord(int folderFd, const std::vector<TUnpackedFile>& files)
{
    std::string text = std::string(kRecordHeader) + "\n";
    for (const TUnpackedFile& file : files)
        text += file.IsFolder ? "d " + file.Path + "\n" : "f " + std::to_string(file.Size) + " " + file.Path + "\n";
    const int fd = ::openat(folderFd, Platform::kRunTimeRecordName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0400);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error(std::string("cannot write the run-time's record: ") + std::strerror(errno));
    }
    ::close(fd);
}

// Opens the record of `folder` with a shared lock, so a clean-up of old run-times leaves it alone.
int OpenLocked(const std::string& folder)
{
    const int fd = ::open((folder + Platform::kRunTimeRecordName).c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd >= 0 && ::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TReadyRunTime PrepareRunTime(const std::string& resourceFolder, const std::string& id, const TUnpackInto& unpack)
{
    TReadyRunTime ready;
    ready.Folder = resourceFolder + Platform::kRunTimeFolderPrefix + id + "/";
    const std::string finalName = ready.Folder.substr(0, ready.Folder.size() - 1);

    if (const int fd = OpenLocked(ready.Folder); fd >= 0) {
        if (IsWhole(ready.Folder, fd)) {
            ready.LockFd = fd;
            return ready;
        }
        ::close(fd);
    }

    // Unpack beside the final name, then give the whole folder that name in one step.
    const std::string pid = std::to_string(::getpid());
    const std::string part = resourceFolder + "." + Platform::kRunTimeFolderPrefix + id + "." + pid + ".part";
    RemoveTree(part);
    if (::mkdir(part.c_str(), 0700) != 0)
        throw std::runtime_error("cannot create " + part + ": " + std::strerror(errno));
    try {
        const int folderFd = ::open(part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            throw std::runtime_error("cannot open " + part + ": " + std::strerror(errno));
        std::vector<TUnpackedFile> written;
        try {
            unpack(folderFd, written);
            WriteRecord(folderFd, written);
        } catch (...) {
            ::close(folderFd);
            throw;
        }
        ::close(folderFd);
    } catch (...) {
        RemoveTree(part);
        throw;
    }

    // Locked before it gets its name, so a clean-up by another setup never takes it between
    // the rename and our use; the lock goes with the file through the rename.
    const int ownLock = OpenLocked(part + "/");
    if (ownLock < 0) {
        RemoveTree(part);
        throw std::runtime_error("cannot open the record of " + part + ": " + std::strerror(errno));
    }

    // Whatever stands at the final name is not whole: put it aside first. Another start that
    // finished the same unpacking at the same moment wins; ours goes.
    if (::rename(part.c_str(), finalName.c_str()) != 0) {
        if (const int fd = OpenLocked(ready.Folder); fd >= 0) {
            if (IsWhole(ready.Folder, fd)) {
                ::close(ownLock);
                RemoveTree(part);
                ready.LockFd = fd;
                return ready;
            }
            ::close(fd);
        }
        const std::string aside = resourceFolder + "." + Platform::kRunTimeFolderPrefix + id + "." + pid + ".old";
        RemoveTree(aside);
        if (::rename(finalName.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
            ::close(ownLock);
            RemoveTree(part);
            throw std::runtime_error("cannot replace " + finalName + ": " + std::strerror(errno));
        }
        RemoveTree(aside);
        if (::rename(part.c_str(), finalName.c_str()) != 0) {
            ::close(ownLock);
            RemoveTree(part);
            throw std::runtime_error("cannot create " + finalName + ": " + std::strerror(errno));
        }
    }
    ready.Unpacked = true;
    ready.LockFd = ownLock;
    if (!IsWhole(ready.Folder, ready.LockFd))
        throw std::runtime_error("the run-time unpacked into " + finalName + " changed while it was being checked");
    return ready;
}

} // namespace OrvoStore::Stage
