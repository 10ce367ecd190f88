#include "Platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace OrvoStore::Platform {

int TFileDescriptor::Close() noexcept
{
    if (FFd < 0)
        return 0;
    const int fd = std::exchange(FFd, -1);
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    return ::close(fd);
}

void TFileDescriptor::Reset(int fd) noexcept
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = fd;
}

bool ReadExactAt(int fd, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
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
