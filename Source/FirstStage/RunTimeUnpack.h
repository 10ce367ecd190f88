#pragma once
// Unpacks the carried run-time (a zstd-compressed tar archive of plain folders and regular files)
// into a new folder, refusing every other kind of entry and every name that could leave the
// folder. Single-threaded.
#include <functional>
#include <string>
#include <vector>

namespace OrvoStore::Stage {

struct TUnpackedFile {
    std::string Path;          // relative, "/"-separated
    bool IsFolder = false;
    unsigned long long Size = 0;
};

// Feeds the compressed bytes handed to `feed` (which calls its argument for each chunk) into
// the folder `rootFd`; returns what was written. Throws std::runtime_error on damaged input or a
// failed write.
std::vector<TUnpackedFile> UnpackRunTime(int rootFd,
                                         const std::function<void(const std::function<void(const char*, std::size_t)>&)>& feed);

} // namespace OrvoStore::Stage
