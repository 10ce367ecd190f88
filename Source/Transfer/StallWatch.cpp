/*
 * Reads the stall limit from the environment and implements the stall watch. Every public call of
 * TStallWatch first goes through Observe, which feeds TClockGap so that a long gap between two
 * observations (the system slept, the process was stopped) restarts the silence and the rate span
 * instead of counting as silence. Bytes and Activity record traffic, and Stalled measures the time
 * since the last traffic and the bytes of the current span against the limit. Start must open each
 * operation, because it clears what the previous operation left behind.
 */
#include "Transfer/StallWatch.h"

#include "Platform/BootClock.h"
#include "Platform/SystemInfo.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace OrvoStore {
namespace {

constexpr std::chrono::seconds DefaultStallLimit{60};
constexpr std::chrono::seconds LongestStallLimit{3600};

} // namespace

std::chrono::seconds TransferStallLimit()
{
    const std::string text = Platform::EnvironmentValue("ORVOSTORE_TRANSFER_STALL_SECONDS");
    long long seconds = 0;
    // Any text that is not a whole decimal number from 1 to 3600 falls back to the 60 second
    // default. For example, "90s" stops parsing at 's', so end differs from the text's end, and
    // "0" fails the lower bound.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || seconds < 1 ||
        seconds > LongestStallLimit.count())
        return DefaultStallLimit;
    return std::chrono::seconds(seconds);
}

std::chrono::milliseconds ClockGapFor(std::chrono::milliseconds AWatchLimit)
{
    // Half the limit, kept between 2 and 5 seconds. A 60 s limit gives 30 s, which is clamped to 5
    // s. A 3 s test limit gives 1.5 s, which is raised to 2 s.
    return std::clamp<std::chrono::milliseconds>(AWatchLimit / 2, ShortestClockGap, LongestClockGap);
}

bool TClockGap::Jumped(TTimePoint ANow)
{
    // The first observation after construction or Forget has nothing before it, so it never counts
    // as a jump.
    const bool jumped = FLast && ANow - *FLast > FLimit;
    FLast = ANow;
    return jumped;
}

TStallWatch::TStallWatch(std::chrono::milliseconds ALimit, TClock ANow)
    : FLimit(ALimit), FNow(std::move(ANow)),
      FGap(ClockGapFor(ALimit))
{
}

std::chrono::steady_clock::time_point TStallWatch::Now() const
{
    return FNow ? FNow() : Platform::BootClockNow();
}

std::chrono::steady_clock::time_point TStallWatch::Observe()
{
    const auto now = Now();
    // A jump matters only while armed: the silence and the rate span restart at now, so the
    // connection gets the whole limit again.
    if (FGap.Jumped(now) && FArmed) {
        FSmallRises = 0;
        FLastTraffic = now;
        NewSpan(now);
    }
    return now;
}

void TStallWatch::Start(TStallStart AFrom)
{
    // Forgetting first keeps the time since the previous operation's last observation from being
    // taken for sleep.
    FGap.Forget();
    const auto now = Observe();
    FArmed = AFrom == TStallStart::Now;
    // -1 means no total seen yet, so the first Bytes call of the operation always counts as
    // traffic, however large its total.
    FLastTotal = -1;
    FSmallRises = 0;
    FTooSlow = false;
    FSpanTotal = -1;
    FSpanStart = now;
    if (FArmed)
        FLastTraffic = now;
}

void TStallWatch::NewSpan(std::chrono::steady_clock::time_point ANow)
{
    FSpanStart = ANow;
    FSpanTotal = FLastTotal;
}

void TStallWatch::Bytes(std::int64_t ATotal)
{
    const auto now = Observe();
    if (ATotal == FLastTotal)
        return;
    const std::int64_t rise = ATotal - FLastTotal;
    const bool first = FLastTotal < 0;
    FLastTotal = ATotal;
    if (FSpanTotal < 0)
        NewSpan(now);
    // Small positive rises are pooled. Rises of 500 bytes reach 16,500 at the 33rd call, which is
    // at least 16,384, so that call counts as traffic. A fall in the total (rise below zero)
    // counts as traffic at once.
    if (!first && rise > 0 && rise < SmallTrafficStep) {
        FSmallRises += rise;
        if (FSmallRises < SmallTrafficTotal)
            return;
    }
    FSmallRises = 0;
    FArmed = true;
    FLastTraffic = now;
}

void TStallWatch::Activity()
{
    const auto now = Observe();
    if (!FArmed)
        return;
    FSmallRises = 0;
    FLastTraffic = now;
    // Progress that is not counted in bytes (files written, entries listed) is no trickle.
    NewSpan(now);
}

bool TStallWatch::Stalled()
{
    const auto now = Observe();
    FTooSlow = false;
    if (!FArmed)
        return false;
    // Plain silence: no traffic for longer than the limit.
    if (now - FLastTraffic > FLimit)
        return true;
    // The rate is judged only after a full span of the limit has passed since the span began, and
    // only once a total exists.
    if (FSpanTotal < 0 || now - FSpanStart < FLimit)
        return false;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - FSpanStart).count();
    // With a 60 s limit, the span must bring at least 1024 × 60 = 61,440 bytes. A span that
    // brought 40,000 bytes answers true with FTooSlow set.
    if (FLastTotal - FSpanTotal < MinimumTransferRate * seconds) {
        // Reported once per span: a caller that goes on gets a fresh measure.
        FTooSlow = true;
        NewSpan(now);
        return true;
    }
    NewSpan(now);
    return false;
}

std::int64_t TStallWatch::SilentMs() const
{
    // A disarmed watch reports no silence.
    if (!FArmed)
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Now() - FLastTraffic).count();
}

} // namespace OrvoStore
