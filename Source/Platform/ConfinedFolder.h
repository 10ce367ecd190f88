#pragma once
// Writing beneath one folder without ever leaving it. Every path handed to a TConfinedFolder is
// relative to its root, "/"-separated and already free of "..", "." and empty components (the
// caller checks names that come from outside). No symbolic link below the root is followed:
// neither a folder on the way nor the final name; a link met on the way is an error, a link at
// the final name is replaced, never written through.
//
// Threading: one object belongs to one operation on one thread; objects are independent.
#include "Platform/UniqueFd.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

struct stat;

namespace OrvoStore::Platform {

// Creates the folder `path` and its missing parents, each with `mode` set explicitly (not left
// to the process's file-creation mask); folders that exist keep theirs. Raises EOSError.
void CreateFolderPath(const std::string& path, unsigned mode = 0755);

class TConfinedFolder {
public:
    // A new file in the making: bytes go to a hidden temporary file beside the final name;
    // Commit sets its mode and time and moves it over the final name in one step. A file that
    // is dropped without Commit is removed, so an interrupted write never leaves half a file.
    class TNewFile {
    public:
        ~TNewFile();
        TNewFile(const TNewFile&) = delete;
        TNewFile& operator=(const TNewFile&) = delete;

        void Write(const void* data, std::size_t count);
        // Gives the file to another owner before it takes its name (a user's entry written by
        // root acting for them).
        void SetOwner(uid_t uid, gid_t gid);
        // mode: permission bits (0..07777 masked to 0777); mtime 0 keeps the time of writing.
        void Commit(unsigned mode, std::time_t mtime);
        // The same with the exact modification time (a copy that keeps its source's time).
        void Commit(unsigned mode, const timespec& mtime);

    private:
        friend class TConfinedFolder;
        TNewFile(int dirFd, std::string tempName, std::string finalName, std::string shownPath);
        TUniqueFd FDirFd;
        TUniqueFd FFd;
        std::string FTempName;
        std::string FFinalName;
        std::string FShownPath;
        bool FCommitted = false;
    };

    // Opens `root`, creating it with its parents when `create` is true. Links in the root path
    // itself are followed: the caller chose that path. Raises EOSError.
    explicit TConfinedFolder(const std::string& root, bool create = true);
    ~TConfinedFolder();
    TConfinedFolder(const TConfinedFolder&) = delete;
    TConfinedFolder& operator=(const TConfinedFolder&) = delete;

    const std::string& Root() const { return FRoot; }

    // Creates the folder `rel` with all its parents. Raises EOSError (also for a symbolic link
    // or a file in the way).
    void MakeFolders(const std::string& rel);
    // Starts a new file at `rel`; its folders are created first.
    std::unique_ptr<TNewFile> CreateFile(const std::string& rel);
    // Creates (or replaces) a symbolic link at `rel` pointing to `target`.
    void CreateSymlink(const std::string& rel, const std::string& target);
    // Makes `rel` a second name (hard link) of the regular file `source`, replacing what stands
    // at `rel` in one step; a link at `source` is not followed. False, with nothing changed, when
    // the file system cannot give the file a second name there (another file system, links not
    // allowed): the caller copies then. Raises EOSError for any other failure.
    bool LinkFile(const std::string& rel, const std::string& source);
    // LinkFile for a name where nothing stands yet (its folder exists), the source named by a
    // folder descriptor and a name relative to it: nothing is replaced; false also when
    // something stands at `rel` already.
    bool LinkNewFile(const std::string& rel, int sourceFolder, const std::string& sourceName);
    // The other way: gives the regular file at `rel` (reached without following any link) the
    // second name `targetName` in the folder `targetFolder` (a descriptor of a folder outside
    // this one); nothing may stand there yet. Only when `accept` approves the file's status.
    // False, with nothing made, when the file is missing or not a regular file, `accept`
    // refuses it, something stands at the target, or the file system gives no second name
    // there. Raises EOSError for any other failure.
    bool LinkOut(const std::string& rel, int targetFolder, const std::string& targetName,
                 const std::function<bool(const struct stat&)>& accept) const;

    // Moves the file or link at `rel` of `source` to `rel` here in one rename, creating the
    // folders on the way; a file or link standing there is replaced, a folder is not (EISDIR).
    // Both folders must lie on one file system. Raises EOSError.
    void TakeEntry(const TConfinedFolder& source, const std::string& rel);
    // Removes the entry at `rel` when it is not a folder (a file, or a link as a link). True when
    // it is gone afterwards (also when it was missing); false when a folder stands there, when a
    // folder on the way is a link or a file (nothing is touched then), or when removal fails.
    bool RemoveFile(const std::string& rel);
    // Reads the regular file at `rel` (no link followed) into `bytes` when it holds at most
    // `maxBytes`; false when it is missing, not a regular file, larger, or unreadable.
    bool ReadSmallFile(const std::string& rel, std::size_t maxBytes, std::string& bytes) const;
    // Removes the folder at `rel` when it is an empty folder (never a link); false otherwise.
    bool RemoveEmptyFolder(const std::string& rel);
    // Removes, anywhere below the root, the temporary files of new files whose writer died
    // before Commit (its process no longer runs); answers how many went. Links are not followed.
    // Call it before this process starts new files below the root.
    std::size_t RemoveAbandonedFiles();

    // The mode a new file gets from the process's file-creation mask: 0666 without its bits.
    static unsigned DefaultFileMode();

private:
    // Opens the folder `components` below the root, creating missing ones when asked; the
    // caller closes the descriptor.
    int OpenFolder(const std::vector<std::string>& components, bool create) const;
    // The parent of `rel` opened (never creating, never following links) and its final name;
    // -1 with the error number when that fails.
    int OpenParent(const std::string& rel, std::string& name, int& error) const;
    // Opens (creating) the folder that holds the entry `rel` and gives the entry's own name;
    // `emptyMessage` is the error for a path without a name. The caller closes the descriptor.
    int OpenParent(const std::string& rel, const char* emptyMessage, std::string& name) const;

    std::string FRoot; // with a trailing "/"
    TUniqueFd FRootFd;
};

} // namespace OrvoStore::Platform
