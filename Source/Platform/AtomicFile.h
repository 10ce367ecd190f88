#pragma once
// Replacing a file as a whole: the new content goes to a temporary file beside the target,
// created with its final mode from the start (so a secret is never readable by others, not even
// for a moment), written, flushed to the disk and renamed over the target; the folder is then
// synced so the rename lasts. Readers see the old file or the new one, never a part, and a
// failure leaves the old file and no temporary behind. A link at the target's name is replaced,
// never written through. The one implementation every writer of whole files uses.
//
// Threading: one object belongs to one thread; independent objects may run in parallel.
#include "Platform/UniqueFd.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace OrvoStore::Platform {

class TAtomicFile {
public:
    // Creates the temporary file beside `target` with `mode` (permission bits). Raises EOSError.
    TAtomicFile(std::string target, mode_t mode);
    // Removes the temporary file unless Commit succeeded.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // The temporary file's descriptor, for writers that produce their bytes piece by piece.
    int Fd() const { return FFd.Get(); }
    // Appends bytes. Raises EOSError.
    void Write(const void* data, std::size_t size);
    // Flushes, closes and renames the file over the target. Raises EOSError.
    void Commit();

private:
    [[noreturn]] void Fail(const std::string& what) const;

    std::string FTarget;
    std::string FTemp;
    mode_t FMode;
    TUniqueFd FFd;
    bool FCommitted = false;
};

// The mode a new file gets from the process's file-creation mask (0666 without its bits).
mode_t DefaultFileMode();
// The permission bits of the regular file at `path`, or `fallback` when there is none.
mode_t ExistingFileMode(const std::string& path, mode_t fallback);

// Replaces `target` with `bytes` through a TAtomicFile. Raises EOSError.
void ReplaceFileAtomically(const std::string& target, const std::string& bytes, mode_t mode);

} // namespace OrvoStore::Platform
