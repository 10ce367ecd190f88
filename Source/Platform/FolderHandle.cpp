/*
 * Works on folders through open descriptors. Open and OpenSub return a TFolderHandle owning an
 * O_DIRECTORY descriptor, and List, RemoveFile and RemoveFolder act on names relative to it
 * through the *at calls. ReadFolderEntries lists from a duplicate of the descriptor so the
 * caller's stays open, and TDirStream closes the directory stream on every return path.
 */
#include "Platform/FolderHandle.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Platform {
namespace {

// Owns a directory stream.
struct TDirStream {
    DIR* Dir = nullptr;
    // closedir also closes the descriptor that fdopendir took over.
    ~TDirStream()
    {
        if (Dir)
            closedir(Dir);
    }
};

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

} // namespace

std::optional<TFolderHandle> TFolderHandle::Open(const std::string& path, bool followLink)
{
    // O_DIRECTORY makes open fail on anything that is not a folder; O_NOFOLLOW makes it fail when
    // the last component is a link.
    TUniqueFd fd(open(path.c_str(), FolderFlags | (followLink ? 0 : O_NOFOLLOW)));
    if (!fd.Valid())
        return std::nullopt;
    return TFolderHandle(std::move(fd));
}

std::optional<TFolderHandle> TFolderHandle::OpenSub(const std::string& name) const
{
    // Subfolders always get O_NOFOLLOW, whatever Open was given.
    TUniqueFd fd(openat(FFd.Get(), name.c_str(), FolderFlags | O_NOFOLLOW));
    if (!fd.Valid())
        return std::nullopt;
    return TFolderHandle(std::move(fd));
}

bool TFolderHandle::List(std::vector<TEntry>& entries) const { return ReadFolderEntries(FFd.Get(), entries); }

bool ReadFolderEntries(int fd, std::vector<TFolderHandle::TEntry>& entries)
{
    entries.clear();
    // fdopendir takes over the descriptor it is given: hand it a copy.
    TUniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.Valid())
        return false;
    TDirStream stream;
    stream.Dir = fdopendir(copy.Get());
    if (!stream.Dir) {
        // errno is saved because closing the copy may change it, and callers read errno after a
        // false answer.
        const int error = errno;
        copy.Reset();
        errno = error;
        return false;
    }
    copy.Release(); // the stream owns it now
    rewinddir(stream.Dir); // the copy shares the position of `fd`
    for (;;) {
        // readdir answers null both at the end and on failure; only errno tells the two apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* e = readdir(stream.Dir);
        if (!e) {
            if (errno != 0)
                return false;
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = e->d_type == DT_DIR;
        // Some file systems leave d_type unset; the entry is then examined relative to fd without
        // following links, so a link to a folder is not a folder.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st{};
            isFolder = fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({name, isFolder});
    }
    // std::string compares bytes as unsigned char, giving the bytewise order the listing promises.
    std::sort(entries.begin(), entries.end(),
              [](const TFolderHandle::TEntry& a, const TFolderHandle::TEntry& b) { return a.Name < b.Name; });
    return true;
}

bool TFolderHandle::RemoveFile(const std::string& name) const
{
    // A missing entry counts as removed, so a second deletion or a race with another remover still
    // succeeds; RemoveFolder gives no such allowance.
    return unlinkat(FFd.Get(), name.c_str(), 0) == 0 || errno == ENOENT;
}

bool TFolderHandle::RemoveFolder(const std::string& name) const
{
    return unlinkat(FFd.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

bool RemoveEmptyFolder(const std::string& path)
{
    return rmdir(path.c_str()) == 0;
}

} // namespace OrvoStore::Platform
