#pragma once
// The unpacked run-time in the private resource folder: "RunTime-<id>/", where <id> names the
// carried archives by their checksum, so every start of a setup with the same run-time (the
// temporary copy, a later start, another setup of the same build) reuses it at once. A folder
// counts only when its record (written last, before the folder gets its name) lists exactly
// what is there, every file with its size, all owned by this user and closed to others; any
// other folder of that name is put aside and replaced, never trusted. Single-threaded.
#include "FirstStage/RunTimeUnpack.h"

#include <functional>
#include <string>
#include <vector>

namespace OrvoStore::Stage {

// Writes the run-time's files into the open, empty folder `folderFd`; throws on failure.
using TUnpackInto = std::function<void(int folderFd, std::vector<TUnpackedFile>& written)>;

struct TReadyRunTime {
    std::string Folder;    // ends with "/"
    int LockFd = -1;       // the record, open with a shared lock held for the program's life
    bool Unpacked = false; // made by this start
};

// The folder of run-time `id` below `resourceFolder`, unpacked by `unpack` when it is missing
// or not whole. Throws std::runtime_error.
TReadyRunTime PrepareRunTime(const std::string& resourceFolder, const std::string& id, const TUnpackInto& unpack);

} // namespace OrvoStore::Stage
