/*
 * Loops over pread and write until the whole buffer has moved, retrying after EINTR and continuing
 * after short transfers.
 */
#include "Platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace OrvoStore::Platform {

bool ReadExactAt(int fd, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        // pread leaves the descriptor's file position alone, so the offset is advanced by hand
        // after each partial read.
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero means the file ended before size bytes arrived, so the call fails instead of
        // leaving the buffer partly filled.
        if (n == 0)
            return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, std::size_t size)
{
    const auto* in = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(fd, in, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        in += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace OrvoStore::Platform
