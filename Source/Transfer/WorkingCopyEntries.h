#pragma once
// The entries of a working copy as its administrative database records them, in the order of a
// repository listing: what a listing of the working copy's revision gives, read from the disk
// instead of fetched from the server.
//
// Threading: the caller's thread; no shared state.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OrvoStore {

struct TWorkingCopyEntry {
    std::string Path;      // relative, "/"-separated; "" for the working copy's own folder
    std::int64_t Size = 0; // the size in the repository; 0 for folders
    bool IsDir = false;
};

// The working copy at AWorkingCopy (with a trailing "/"): its own folder and every folder and
// file of its base revision, sorted as a listing is (folder by folder, names in byte order).
// The paths are the database's, outside input for the caller to check. Nothing when the
// database cannot be read or records local changes (a listing is the sound source then).
std::optional<std::vector<TWorkingCopyEntry>> ReadWorkingCopyEntries(const std::string& AWorkingCopy);

} // namespace OrvoStore
