#pragma once
// A file list made from a folder on disk, in the form the repository listing gives: the folder
// itself under the empty key, then every entry, each folder followed by its contents, names in
// bytewise order. Symbolic links are listed as links (IsDir false, their own size: the length
// of the target text) and never followed, so a link to a folder outside is neither entered nor
// counted. Fifos, sockets and devices are left out. Runs on the caller's thread.
#include "Syncronize/FileList.h"

#include <string>
#include <vector>

namespace OrvoStore {

// Adds the entries of AFolder to AList (Path and FileInfo = the key, ByteMove = size, 0 for
// folders, Action -1). Names in AExcludeTop (compared ignoring case) are skipped with their
// contents at the first level, for example ".svn". Raises EOSError when a folder cannot be read;
// AList is then left as it was.
void ListFolderEntries(const std::string& AFolder, TFileList& AList,
                       const std::vector<std::string>& AExcludeTop = {});

} // namespace OrvoStore
