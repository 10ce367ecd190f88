#pragma once
// The entries of a working copy as its administrative database records them, in the form and
// order of a repository listing: the same list a listing of the working copy's revision gives,
// read from the disk instead of fetched from the server.
//
// Threading: the caller's thread; no shared state.
#include "Syncronize/FileList.h"

#include <string>

namespace OrvoStore {

// Adds to AList, for the working copy at AWorkingCopy (with a trailing "/"), its own folder
// (key "") and every folder and file of its base revision: key, Path and FileInfo the relative
// "/"-separated path, IsDir, ByteMove the size in the repository (0 for folders), Action -1;
// sorted as a listing is (folder by folder, names in byte order). A path the list refuses
// (leading outside the folder) is left out. False, with AList cleared, when the database cannot
// be read or records local changes (a listing is the sound source then).
bool ListWorkingCopyEntries(const std::string& AWorkingCopy, TFileList& AList);

} // namespace OrvoStore
