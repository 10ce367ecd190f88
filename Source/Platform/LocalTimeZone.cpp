/*
 * Names the system zone file in TZ when unset, then loads it once with tzset.
 */
#include "Platform/LocalTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace OrvoStore::Platform {

void PinLocalTimeZone()
{
    if (std::getenv("TZ") == nullptr)
        setenv("TZ", ":/etc/localtime", 0);
    tzset();
}

} // namespace OrvoStore::Platform
