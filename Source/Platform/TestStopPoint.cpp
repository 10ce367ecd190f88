#include "Platform/TestStopPoint.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace OrvoStore::Platform {
namespace {

struct TStopPoint {
    std::string Name;
    long Pass = 1;
};

const TStopPoint* ConfiguredStopPoint()
{
    static const TStopPoint* point = [] () -> const TStopPoint* {
        const char* value = std::getenv("ORVOSTORE_TEST_STOP_AT");
        if (!value || !*value)
            return nullptr;
        auto* p = new TStopPoint;
        const char* at = std::strchr(value, '@');
        p->Name = at ? std::string(value, at) : std::string(value);
        if (at)
            p->Pass = std::max(1L, std::strtol(at + 1, nullptr, 10));
        return p;
    }();
    return point;
}

} // namespace

void TestStopPoint(const char* APoint)
{
    const TStopPoint* point = ConfiguredStopPoint();
    if (!point || point->Name != APoint)
        return;
    static std::atomic<long> passes{0};
    if (++passes >= point->Pass)
        raise(SIGKILL);
}

} // namespace OrvoStore::Platform
