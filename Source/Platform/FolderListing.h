#pragma once
// Lists a folder tree without ever following a symbolic link: every entry is examined with
// lstat semantics, and subfolders are opened from their parent refusing links, so a link (even
// one that points to a folder, or a folder swapped for a link during the walk) is reported as a
// link and never entered. Called on the thread that needs the listing; no shared state.
#include <cstdint>
#include <functional>
#include <string>

namespace OrvoStore::Platform {

enum class TFolderEntryKind { File, Folder, Symlink, Other };

struct TFolderListEntry {
    std::string RelPath;    // "/"-separated path below the listed folder
    TFolderEntryKind Kind = TFolderEntryKind::File;
    std::int64_t Size = 0;  // bytes of a file; a link's own size (the length of its target); 0 for a folder
};

// Calls onEntry for every entry below `root` (the root itself is not reported): the entries of a
// folder sorted by name (bytewise), each folder followed at once by its own contents unless
// onEntry answered false for it (then the folder is not entered). The root
// path is the caller's choice and may itself pass through links. Raises EOSError when the root
// or a folder inside it cannot be opened or read.
void ListFolderTree(const std::string& root, const std::function<bool(const TFolderListEntry&)>& onEntry);

} // namespace OrvoStore::Platform
