#pragma once
// A folder held open for deleting inside it without ever following a symbolic link: entries are
// named relative to the open folder and subfolders are opened from it refusing links, so a
// folder swapped for a link while the work goes on is never entered. One object per thread.
#include <optional>
#include <string>
#include <vector>

#include "Platform/UniqueFd.h"

namespace OrvoStore::Platform {

class TFolderHandle {
public:
    struct TEntry {
        std::string Name;
        bool IsFolder = false; // a real folder, not a link to one
    };

    // Opens a folder by path; none when it is missing or not a folder. With followLink false,
    // a path whose last component is a symbolic link is refused too.
    static std::optional<TFolderHandle> Open(const std::string& path, bool followLink);

    // Opens a subfolder by name, never through a link; none when that is not a real folder.
    std::optional<TFolderHandle> OpenSub(const std::string& name) const;
    // The entries but "." and "..", sorted by name; false when the folder cannot be read.
    bool List(std::vector<TEntry>& entries) const;
    // Removes an entry that is not a folder (a link is removed itself).
    bool RemoveFile(const std::string& name) const;
    // Removes an empty subfolder.
    bool RemoveFolder(const std::string& name) const;

private:
    explicit TFolderHandle(TUniqueFd fd) : FFd(std::move(fd)) {}
    TUniqueFd FFd;
};

// The entries of the open folder `fd` but "." and "..", sorted by name (bytewise), read from its
// start; the descriptor stays open. False, with errno set, when the folder cannot be read.
bool ReadFolderEntries(int fd, std::vector<TFolderHandle::TEntry>& entries);

// Removes an empty folder by path (a link is not a folder and is left alone).
bool RemoveEmptyFolder(const std::string& path);

} // namespace OrvoStore::Platform
