#pragma once
// Millisecond tick counts of a monotonic clock, for durations and throttling (progress reports,
// download speed). The 32-bit form wraps after about 49.7 days like the tick counts stored with
// transfers: compare two ticks by their unsigned difference, never by "<". Any thread.
#include <chrono>
#include <cstdint>

namespace OrvoStore {

// Milliseconds of the monotonic clock (unrelated to the time of day; never goes back).
inline std::uint64_t TickCount64()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The same, wrapping as 32 bits.
inline std::uint32_t TickCount32() { return static_cast<std::uint32_t>(TickCount64()); }

// Milliseconds from `start` to `now`, right across one wrap of the 32-bit count.
inline std::uint32_t TicksBetween(std::uint32_t start, std::uint32_t now) { return now - start; }

} // namespace OrvoStore
