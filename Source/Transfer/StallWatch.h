#pragma once
// Watches a transfer for silence: a connection that stays open while the server sends nothing
// (a stalled relay, a server that hangs) would otherwise hold the setup for as long as the
// operating system keeps the socket. The watch is armed by the first traffic of an operation,
// so local work before it (a working-copy scan, a clean-up) never counts as silence.
//
// Threading: one instance per transfer engine, used only on that engine's thread.
#include <chrono>
#include <cstdint>
#include <functional>

namespace OrvoStore {

// How long a transfer may receive nothing before it counts as a lost connection.
inline constexpr std::chrono::seconds TransferStallLimit{60};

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

class TStallWatch {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TStallWatch(std::chrono::milliseconds ALimit = TransferStallLimit, TClock ANow = {});

    // A new operation, nothing seen yet: disarmed until its first traffic, or armed now.
    void Start(TStallStart AFrom = TStallStart::OnFirstTraffic);
    // The running total of bytes the transfer reported; a change is traffic, small rises only
    // together (see SmallTrafficStep).
    void Bytes(std::int64_t ATotal);
    // Other signs of progress (a file written, an entry listed).
    void Activity();
    // True once armed and silent for longer than the limit.
    bool Stalled() const;
    // Milliseconds since the last traffic; 0 while disarmed.
    std::int64_t SilentMs() const;

private:
    std::chrono::steady_clock::time_point Now() const;

    std::chrono::milliseconds FLimit;
    TClock FNow;
    bool FArmed = false;
    std::int64_t FLastTotal = -1;
    std::int64_t FSmallRises = 0; // bytes of small rises since the last traffic
    std::chrono::steady_clock::time_point FLastTraffic{};
};

} // namespace OrvoStore
