/*
 * Runs a callback periodically on the main thread through a timer kept by the dispatcher. Every
 * setter takes FMutex, and Restart replaces the dispatcher's timer, so each change starts a new
 * period from now. Fire runs on the main thread. It rechecks FEnabled and copies the callback
 * under the lock, then calls the copy outside the lock.
 */
#include "Apps/MainThreadTimer.h"

namespace OrvoStore {

TMainThreadTimer::TMainThreadTimer(std::chrono::milliseconds interval, TMainThreadCall onTimer,
                                   std::shared_ptr<IMainThread> mainThread)
    : FMainThread(mainThread ? std::move(mainThread) : CurrentMainThread()),
      FInterval(interval),
      FOnTimer(std::move(onTimer))
{
}

TMainThreadTimer::~TMainThreadTimer()
{
    std::lock_guard lock(FMutex);
    // An id of 0 means no dispatcher timer is running.
    if (FTimerId != 0)
        FMainThread->StopTimer(FTimerId);
}

bool TMainThreadTimer::Enabled() const
{
    std::lock_guard lock(FMutex);
    return FEnabled;
}

void TMainThreadTimer::SetEnabled(bool enabled)
{
    std::lock_guard lock(FMutex);
    FEnabled = enabled;
    Restart();
}

std::chrono::milliseconds TMainThreadTimer::Interval() const
{
    std::lock_guard lock(FMutex);
    return FInterval;
}

void TMainThreadTimer::SetInterval(std::chrono::milliseconds interval)
{
    std::lock_guard lock(FMutex);
    FInterval = interval;
    Restart();
}

void TMainThreadTimer::SetOnTimer(TMainThreadCall onTimer)
{
    std::lock_guard lock(FMutex);
    FOnTimer = std::move(onTimer);
}

void TMainThreadTimer::Restart()
{
    if (FTimerId != 0) {
        FMainThread->StopTimer(FTimerId);
        FTimerId = 0;
    }
    // An interval of 0 or less, or a disabled timer, leaves FTimerId at 0, so nothing fires.
    if (FEnabled && FInterval.count() > 0)
        FTimerId = FMainThread->StartTimer(FInterval, [this] { Fire(); });
}

void TMainThreadTimer::Fire()
{
    TMainThreadCall onTimer;
    {
        std::lock_guard lock(FMutex);
        if (!FEnabled)
            return; // switched off after this period was already due
        onTimer = FOnTimer;
    }
    // Called outside FMutex, so the callback may call SetEnabled or SetInterval without locking
    // the non-recursive mutex twice.
    if (onTimer)
        onTimer();
}

} // namespace OrvoStore
