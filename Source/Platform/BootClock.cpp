#include "Platform/BootClock.h"

#include <ctime>

namespace OrvoStore::Platform {

std::chrono::steady_clock::time_point BootClockNow()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts); // cannot fail for this clock on the kernels we run on
    const auto since = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(since));
}

} // namespace OrvoStore::Platform
