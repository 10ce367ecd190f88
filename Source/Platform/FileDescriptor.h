#pragma once
// Whole-buffer read and write helpers on POSIX file descriptors that retry short transfers and
// EINTR; any thread.
#include "Platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>

namespace OrvoStore::Platform {

// The descriptor owner of the platform layer (Platform/UniqueFd.h), under its older name.
using TFileDescriptor = TUniqueFd;

// Reads exactly `size` bytes at `offset`; false on an error or when the file ends first.
bool ReadExactAt(int fd, std::uint64_t offset, void* buffer, std::size_t size);
// Writes all of `size` bytes at the current position; false (errno set) on an error.
bool WriteAll(int fd, const void* buffer, std::size_t size);

} // namespace OrvoStore::Platform
