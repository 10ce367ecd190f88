#pragma once
// Watches a transfer for silence: a connection that stays open while the server sends nothing
// (a stalled relay, a server that hangs) would otherwise hold the setup for as long as the
// operating system keeps the socket. The watch is armed by the first traffic of an operation,
// so local work before it (a working-copy scan, a clean-up) never counts as silence.
//
// Only time the setup itself ran counts. The watch is observed at short intervals (the library
// asks several times a second whether to stop), so two observations much further apart than
// that enclose a time the process did not run: the system slept, or the process was stopped
// (SIGSTOP ... SIGCONT). The server was not silent then; the connection gets the whole limit
// again instead of failing the moment the setup runs again.
//
// Threading: one instance per transfer engine, used only on that engine's thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace OrvoStore {

// How long a transfer may receive nothing before it counts as a lost connection: a minute, or
// the seconds that ORVOSTORE_TRANSFER_STALL_SECONDS names (1 to 3600; tests use a short one).
std::chrono::seconds TransferStallLimit();

// Observations further apart than half a watch's limit, but at least ShortestClockGap (the
// libraries look every second or more often) and at most LongestClockGap, enclose a time the
// process did not run.
inline constexpr std::chrono::seconds ShortestClockGap{2};
inline constexpr std::chrono::seconds LongestClockGap{5};
std::chrono::milliseconds ClockGapFor(std::chrono::milliseconds AWatchLimit);

// Tells a clock's observations made at short intervals from two that enclose a time the
// process did not run.
class TClockGap {
public:
    using TTimePoint = std::chrono::steady_clock::time_point;

    explicit TClockGap(std::chrono::milliseconds ALimit = LongestClockGap) : FLimit(ALimit) {}
    // Notes an observation at ANow; true when the previous one lies more than the limit before.
    bool Jumped(TTimePoint ANow);
    // The next observation is the first again.
    void Forget() { FLast.reset(); }

private:
    std::chrono::milliseconds FLimit;
    std::optional<TTimePoint> FLast;
};

// When the silence of an operation starts to count: at its first traffic (operations that may
// do long local work first), or at once for operations whose first step is a request to the
// server; for those a connection that never gets an answer (a relay that accepts and closes at
// once while the library keeps reconnecting) is silence too.
enum class TStallStart { OnFirstTraffic, Now };

// The library reports the bytes sent and received as one total. A rise of less than
// SmallTrafficStep is what opening a connection sends (a TLS hello is about 500 bytes), so it
// is traffic only once such rises add up to SmallTrafficTotal since the last traffic: a library
// that reconnects after every close without an answer is silent, however often it retries.
inline constexpr std::int64_t SmallTrafficStep = 1024;
inline constexpr std::int64_t SmallTrafficTotal = 16 * 1024;

// A transfer that goes on, but slower than this, is no better than a silent one: over each span
// of the watch's limit it must bring at least this many bytes a second.
inline constexpr std::int64_t MinimumTransferRate = 1024;

class TStallWatch {
public:
    // The clock defaults to one that keeps counting while the system sleeps (Platform/BootClock.h).
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TStallWatch(std::chrono::milliseconds ALimit = TransferStallLimit(), TClock ANow = {});

    // A new operation, nothing seen yet: disarmed until its first traffic, or armed now.
    void Start(TStallStart AFrom = TStallStart::OnFirstTraffic);
    // The running total of bytes the transfer reported; a change is traffic, small rises only
    // together (see SmallTrafficStep).
    void Bytes(std::int64_t ATotal);
    // Other signs of progress (a file written, an entry listed).
    void Activity();
    // True once armed and silent for longer than the limit, or when a whole span of the limit
    // since the last check brought less than MinimumTransferRate (TooSlow then tells). Each call
    // is an observation.
    bool Stalled();
    // Whether the last Stalled() that answered true found a trickle rather than silence.
    bool TooSlow() const { return FTooSlow; }
    // Milliseconds since the last traffic; 0 while disarmed.
    std::int64_t SilentMs() const;
    std::chrono::milliseconds Limit() const { return FLimit; }

private:
    std::chrono::steady_clock::time_point Now() const;
    // Notes an observation: after a time the process did not run, the silence starts anew.
    std::chrono::steady_clock::time_point Observe();
    // Starts a new span for the rate at ANow with the current total.
    void NewSpan(std::chrono::steady_clock::time_point ANow);

    std::chrono::milliseconds FLimit;
    TClock FNow;
    TClockGap FGap;
    bool FArmed = false;
    std::int64_t FLastTotal = -1;
    std::int64_t FSmallRises = 0; // bytes of small rises since the last traffic
    std::chrono::steady_clock::time_point FLastTraffic{};
    // The span the rate is measured over: its start and the total then (-1: no total yet).
    std::chrono::steady_clock::time_point FSpanStart{};
    std::int64_t FSpanTotal = -1;
    bool FTooSlow = false;
};

} // namespace OrvoStore
