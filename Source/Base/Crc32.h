#pragma once
// CRC-32 with the IEEE 802.3 polynomial, as ZIP and PNG use it. A pure function: any thread.
#include <cstddef>
#include <cstdint>

namespace OrvoStore {

// CRC-32 of `size` bytes, continuing from `crc` (0 to start).
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

} // namespace OrvoStore
