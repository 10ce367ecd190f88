#pragma once
// A POSIX file descriptor owned by one object and closed exactly once, plus whole-buffer read
// and write helpers that retry short transfers and EINTR. An object is used by one thread at a
// time.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace OrvoStore::Platform {

class TFileDescriptor {
public:
    TFileDescriptor() noexcept = default;
    explicit TFileDescriptor(int fd) noexcept : FFd(fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.FFd, -1));
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const noexcept { return FFd; }
    bool IsOpen() const noexcept { return FFd >= 0; }
    // Closes the descriptor now; 0, or -1 with errno set (a failed close after writing means the
    // data may not have reached the file).
    int Close() noexcept;
    void Reset(int fd = -1) noexcept;

private:
    int FFd = -1;
};

// Reads exactly `size` bytes at `offset`; false on an error or when the file ends first.
bool ReadExactAt(int fd, std::uint64_t offset, void* buffer, std::size_t size);
// Writes all of `size` bytes at the current position; false (errno set) on an error.
bool WriteAll(int fd, const void* buffer, std::size_t size);

} // namespace OrvoStore::Platform
