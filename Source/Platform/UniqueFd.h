#pragma once
// Owns one POSIX file descriptor and closes it exactly once: when it goes out of scope, on
// Reset, or on Close (which reports the result). Not shared between threads.
#include <unistd.h>
#include <utility>

namespace OrvoStore::Platform {

class TUniqueFd {
public:
    TUniqueFd() noexcept = default;
    explicit TUniqueFd(int fd) noexcept : FFd(fd) {}
    ~TUniqueFd() { Reset(); }
    TUniqueFd(TUniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.FFd, -1));
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const noexcept { return FFd; }
    bool Valid() const noexcept { return FFd >= 0; }
    bool IsOpen() const noexcept { return FFd >= 0; }
    int Release() noexcept { return std::exchange(FFd, -1); }
    void Reset(int fd = -1) noexcept
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }
    // Closes the descriptor now; 0, or -1 with errno set (a failed close after writing means the
    // data may not have reached the file). Linux releases the descriptor even when close reports
    // EINTR, so it is never retried.
    int Close() noexcept
    {
        if (FFd < 0)
            return 0;
        return ::close(std::exchange(FFd, -1));
    }

private:
    int FFd = -1;
};

} // namespace OrvoStore::Platform
