#pragma once
// A periodic timer whose event runs on the main thread, while the main thread's loop runs or
// waits through the dispatcher (IMainThread).
//
// Threading contract: Enabled, Interval and OnTimer may be set and read on any thread (a job
// switches its timer on and off from its worker); the event always runs on the main thread;
// the object is destroyed on the main thread (so its event is not running elsewhere then).
#include "Session/MainThread.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace OrvoStore {

class TMainThreadTimer {
public:
    // Created disabled. mainThread null: the dispatcher in use (CurrentMainThread).
    explicit TMainThreadTimer(std::chrono::milliseconds interval = std::chrono::milliseconds(1000),
                              TMainThreadCall onTimer = nullptr,
                              std::shared_ptr<IMainThread> mainThread = nullptr);
    ~TMainThreadTimer();
    TMainThreadTimer(const TMainThreadTimer&) = delete;
    TMainThreadTimer& operator=(const TMainThreadTimer&) = delete;

    bool Enabled() const;
    // Enabling starts a new period from now; an interval of 0 or less keeps the timer silent.
    void SetEnabled(bool enabled);
    std::chrono::milliseconds Interval() const;
    // Starts a new period when the timer is enabled.
    void SetInterval(std::chrono::milliseconds interval);
    void SetOnTimer(TMainThreadCall onTimer);

private:
    void Restart(); // caller holds FMutex
    void Fire();

    const std::shared_ptr<IMainThread> FMainThread;
    mutable std::mutex FMutex;
    std::chrono::milliseconds FInterval;
    TMainThreadCall FOnTimer;
    bool FEnabled = false;
    TTimerId FTimerId = 0;
};

} // namespace OrvoStore
