/*
 * Builds a file list from a folder tree through Platform::ListFolderTree. A root entry goes in
 * first under the empty key, then one entry for each listed file, folder or link. Entries of kind
 * Other and excluded top-level names are dropped.
 */
#include "Syncronize/FolderFileList.h"

#include "Platform/FolderListing.h"
#include "Base/TextUtils.h"

namespace OrvoStore {
namespace {

TProgressInfo ListedEntry(const std::string& AKey, std::int64_t ASize, bool AIsDir)
{
    TProgressInfo info;
    info.Path = AKey;
    info.FileInfo = AKey;
    info.ByteMove = ASize;
    info.IsDir = AIsDir;
    return info;
}

bool IsExcluded(const std::string& ARelPath, const std::vector<std::string>& AExcludeTop)
{
    // Only the first path component is compared: "src/a.txt" gives "src", and a name with no "/"
    // is compared whole.
    const std::string top = ARelPath.substr(0, ARelPath.find('/'));
    for (const std::string& name : AExcludeTop)
        if (SameText(top, name))
            return true;
    return false;
}

} // namespace

void ListFolderEntries(const std::string& AFolder, TFileList& AList, const std::vector<std::string>& AExcludeTop)
{
    TFileList listed;
    listed.Add("", ListedEntry("", 0, true));
    Platform::ListFolderTree(AFolder, [&](const Platform::TFolderListEntry& entry) {
        if (entry.Kind == Platform::TFolderEntryKind::Other || IsExcluded(entry.RelPath, AExcludeTop))
            return false;
        const bool isDir = entry.Kind == Platform::TFolderEntryKind::Folder;
        listed.Add(entry.RelPath, ListedEntry(entry.RelPath, entry.Size, isDir));
        return true;
    });
    // Entries gather in a local list and join AList only after the walk, so an exception raised
    // while listing leaves AList untouched.
    AList.Append(listed);
}

} // namespace OrvoStore
