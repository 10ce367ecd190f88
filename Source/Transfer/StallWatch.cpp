#include "Transfer/StallWatch.h"

namespace OrvoStore {

TStallWatch::TStallWatch(std::chrono::milliseconds ALimit, TClock ANow) : FLimit(ALimit), FNow(std::move(ANow)) {}

std::chrono::steady_clock::time_point TStallWatch::Now() const
{
    return FNow ? FNow() : std::chrono::steady_clock::now();
}

void TStallWatch::Start(TStallStart AFrom)
{
    FArmed = AFrom == TStallStart::Now;
    FLastTotal = -1;
    FSmallRises = 0;
    if (FArmed)
        FLastTraffic = Now();
}

void TStallWatch::Bytes(std::int64_t ATotal)
{
    if (ATotal == FLastTotal)
        return;
    const std::int64_t rise = ATotal - FLastTotal;
    const bool first = FLastTotal < 0;
    FLastTotal = ATotal;
    if (!first && rise > 0 && rise < SmallTrafficStep) {
        FSmallRises += rise;
        if (FSmallRises < SmallTrafficTotal)
            return;
    }
    FSmallRises = 0;
    FArmed = true;
    FLastTraffic = Now();
}

void TStallWatch::Activity()
{
    if (!FArmed)
        return;
    FSmallRises = 0;
    FLastTraffic = Now();
}

bool TStallWatch::Stalled() const { return FArmed && Now() - FLastTraffic > FLimit; }

std::int64_t TStallWatch::SilentMs() const
{
    if (!FArmed)
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Now() - FLastTraffic).count();
}

} // namespace OrvoStore
