/*
 * Keeps the start marker as an empty file whose modification time, compared with now, tells
 * whether another start is recent.
 */
#include "Startup/StartMarker.h"

#include "Platform/UniqueFd.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore {

bool StartMarkerIsFresh(const std::string& markerFile)
{
    struct stat st{};
    // lstat reads a symlink's own time, not its target's.
    if (lstat(markerFile.c_str(), &st) != 0)
        return false;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
    // Example: a marker modified 10 s ago gives 10 + 30 > now, so it is fresh; one modified 40 s
    // ago is stale and unlinked.
    if (modified + std::chrono::milliseconds(StartMarkerValidityMs) > std::chrono::system_clock::now())
        return true;
    unlink(markerFile.c_str());
    return false;
}

bool CreateStartMarker(const std::string& markerFile)
{
    // O_NOFOLLOW refuses a symlink at the name; O_TRUNC empties an existing marker and marks its
    // modification time for update.
    const Platform::TUniqueFd fd(open(markerFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    return fd.Valid();
}

void DeleteStartMarker(const std::string& markerFile) { unlink(markerFile.c_str()); }

} // namespace OrvoStore
