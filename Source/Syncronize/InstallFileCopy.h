#pragma once
// Putting the entries of the cache working copy into an install folder: a file with its
// permission bits, a symbolic link as a link (its text unchanged), a folder as a folder. Nothing
// is ever written through a link of the target, and a file appears whole or not at all.
//
// Threading: the caller's thread (the application job's worker); no shared state.
#include "Platform/ConfinedFolder.h"
#include "Utils/ProgressInfo.h"

#include <functional>
#include <string>

namespace OrvoStore {

// Puts `ASource` at `ARel` of the confined target. With ALinkWhenPossible a regular file becomes
// a second name of the source when both lie on one file system (nothing is read or written);
// the caller allows that only for a source that nothing writes to afterwards. Otherwise, and
// when the link is refused, the bytes are copied. A program file (AProgramFile) gets 0755 when
// its source may be run, else 0644, whatever mask it was made with (a linked source is given
// that mode too); other files keep their source's permission bits. Raises EOSError.
void PutInstallEntry(Platform::TConfinedFolder& ATarget, const std::string& ASource, const std::string& ARel,
                     bool ALinkWhenPossible, bool AProgramFile = false);

// Puts the tree below ASourceFolder into the confined target under ARelBase (links as links);
// ALastName, when present directly in ASourceFolder, is put last, so a reader that finds it
// new finds everything else new too. With ARemoveStale the files and links of the target
// folder that the source no longer holds are removed afterwards. AOnFile is called per file.
// Files directly in ASourceFolder whose name ALinkable accepts may become second names of their
// source (PutInstallEntry); the others are copied.
void PutInstallTree(Platform::TConfinedFolder& ATarget, const std::string& ASourceFolder, const std::string& ARelBase,
                    const TACstProgressEvent& AOnFile, const std::string& ALastName, bool ARemoveStale,
                    const std::function<bool(const std::string&)>& ALinkable = nullptr);

// Removes, in ARelBase of the confined target and the folders below it, the files and links that
// ASourceFolder (with a trailing "/") no longer holds at the same place; folders stay.
void RemoveStaleInstallFiles(Platform::TConfinedFolder& ATarget, const std::string& ASourceFolder,
                             const std::string& ARelBase);

} // namespace OrvoStore
