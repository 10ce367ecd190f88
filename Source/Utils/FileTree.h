#pragma once
// Folder trees: creating, deleting with masks, copying with progress and cancel events, walking.
// Folder names end with "/" (a missing one is added). Deleting never follows a symbolic link: a
// link inside a tree is removed as a link and what it points to is left alone. Every deleting
// helper first checks IsSafePath and fails when it answers false.
// Called on the thread that does the work; the events are called on that same thread.
#include "Utils/ProgressInfo.h"

#include <filesystem>
#include <functional>
#include <string>

namespace OrvoStore {

// False for a blank path, "\", "/" (or anything that is the file-system root, such as "//" or
// "/opt/..") and for the system root (ORVOSTORE_ROOT when set).
bool IsSafePath(const std::string& path);

// Creates the folder with all missing parents; true when it exists afterwards.
bool ForceFolder(const std::string& path);

// Deletes every entry of the folder that is not a folder (files, links) and matches the mask
// ("*" and "?", ignoring case; "*.*" matches every name), not recursing. True when nothing
// matched or every deletion succeeded.
bool DeleteFiles(const std::string& folder, const std::string& mask);

// Deletes the files of the folder, then each subfolder the same way, then the folder itself,
// which is removed only when everything inside it was. True when it is all gone (also when it
// did not exist). A folder given as a symbolic link is removed as a link.
bool DeleteFolderTree(const std::string& folder);

// Removes the folder when it exists and is empty, then its parent the same way, up to (not
// including) `stop`. Stops at the first folder that is missing or not empty. Only folders
// inside `stop` are ever removed.
void RemoveEmptyParents(const std::string& folder, const std::string& stop);

// Copies the tree `source` into `target` (created when missing). Files of a folder are copied
// before its subfolders; symbolic links are copied as links, permission bits are kept, existing
// files are overwritten. onFolder is called for every target folder, onFile after every file
// (Path = target folder, FileInfo = file name, Data = data), and onCancel is asked after each;
// a cancel ends the copy at once with false. After a failed copy no more files are copied but
// the walk goes on; the answer is false. A tree is never copied into itself or into a folder
// that contains it.
bool CopyFolderTree(const std::string& source, const std::string& target, void* data,
                    const TACstProgressEvent& onFolder, const TACstCancelEvent& onCancel,
                    const TACstProgressEvent& onFile);

// Called with the folder (ending in "/"), the data and the entry of every file (any entry that
// is not a folder) of the tree: the files of a folder first, then each subfolder, depth first.
// Links to folders are reported as files and not walked into.
using TWalkFilesCallback =
    std::function<void(const std::string& folder, void* data, const std::filesystem::directory_entry& entry)>;
void WalkFiles(const std::string& folder, void* data, const TWalkFilesCallback& callback);

// The bytes of a small file (at most AMax of them are read); empty when it is missing, not a
// regular file or larger than AMax.
std::string ReadSmallFile(const std::string& AFile, std::size_t AMax);

// True when the file name matches the mask ("*", "?", ignoring case; "*.*" matches every name).
bool MatchesMask(const std::string& name, const std::string& mask);

} // namespace OrvoStore
