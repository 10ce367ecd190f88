/*
 * Walks a folder tree depth first. ListFolderTree opens the root, and ListFolder takes the sorted
 * names from ReadFolderEntries, classifies each with fstatat without following links, reports it
 * to onEntry, and enters a folder only when onEntry agrees. Each level keeps one descriptor open
 * for its folder, and paths are built twice: RelPath for the callback and the shown path for error
 * messages.
 */
#include "Platform/FolderListing.h"

#include "Platform/FolderHandle.h"
#include "Platform/OsError.h"
#include "Platform/UniqueFd.h"
#include "Base/Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace OrvoStore::Platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

[[noreturn]] void RaiseListError(const std::string& what, const std::string& path, int error)
{
    RaiseOsError("Impossibile " + what + " la cartella", path, error);
}

// The names in an open folder but "." and "..", sorted; the descriptor stays open.
std::vector<std::string> FolderNames(int fd, const std::string& shownPath)
{
    std::vector<TFolderHandle::TEntry> entries;
    // errno is read at once, since ReadFolderEntries leaves it set on failure.
    if (!ReadFolderEntries(fd, entries))
        RaiseListError("leggere", shownPath, errno);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (TFolderHandle::TEntry& entry : entries)
        names.push_back(std::move(entry.Name));
    return names;
}

void ListFolder(int fd, const std::string& prefix, const std::string& shownPath,
                const std::function<bool(const TFolderListEntry&)>& onEntry)
{
    for (const std::string& name : FolderNames(fd, shownPath)) {
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW makes a link report itself, so it is classed Symlink with its own
        // size.
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // removed while we listed
            RaiseListError("leggere", shownPath + name, errno);
        }
        TFolderListEntry entry;
        entry.RelPath = prefix + name;
        if (S_ISDIR(st.st_mode))
            entry.Kind = TFolderEntryKind::Folder;
        else if (S_ISLNK(st.st_mode))
            entry.Kind = TFolderEntryKind::Symlink;
        else if (S_ISREG(st.st_mode))
            entry.Kind = TFolderEntryKind::File;
        else
            entry.Kind = TFolderEntryKind::Other;
        entry.Size = entry.Kind == TFolderEntryKind::Folder ? 0 : static_cast<std::int64_t>(st.st_size);
        // onEntry sees a folder before its contents, so it can refuse to descend; its answer is
        // ignored for anything else.
        const bool enter = onEntry(entry);
        if (entry.Kind != TFolderEntryKind::Folder || !enter)
            continue;
        // O_NOFOLLOW: a folder replaced by a link since fstatat is refused, never entered.
        TUniqueFd sub(openat(fd, name.c_str(), kFolderFlags | O_NOFOLLOW));
        if (!sub.Valid())
            RaiseListError("aprire", shownPath + name + "/", errno);
        // The subfolder's descriptor stays open for the whole recursive call, so depth of
        // recursion equals depth of the tree.
        ListFolder(sub.Get(), entry.RelPath + "/", shownPath + name + "/", onEntry);
    }
}

} // namespace

void ListFolderTree(const std::string& root, const std::function<bool(const TFolderListEntry&)>& onEntry)
{
    // Root "/data" gives shown "/data/", and an entry "a/b" appears in errors as "/data/a/b".
    const std::string shown = root.empty() || root.back() == '/' ? root : root + "/";
    // The root is opened without O_NOFOLLOW, so a root reached through a link is still listed.
    TUniqueFd fd(open(root.c_str(), kFolderFlags));
    if (!fd.Valid())
        RaiseListError("aprire", shown, errno);
    ListFolder(fd.Get(), "", shown, onEntry);
}

} // namespace OrvoStore::Platform
