/*
 * Runs a loop on one thread that serves calls posted from any thread, plus periodic timers, until
 * Quit. Posted calls go through TMainThreadCalls, whose wake callback raises FWakeCount under
 * FMutex. WaitFor reads the count before serving, so a wake that comes while it is working makes
 * the next wait return at once. Timers are kept in FTimers under the same mutex but run outside
 * it, marked Running so that a nested loop does not fire them again.
 */
#include "Ui/Console/ConsoleMainThread.h"

#include <stdexcept>
#include <vector>

namespace OrvoStore {

TConsoleMainThread::TConsoleMainThread(std::thread::id mainThread, TMainThreadCalls::TUncaughtEvent onUncaught)
    : FMainThreadId(mainThread),
      FOnUncaught(onUncaught ? std::move(onUncaught) : TMainThreadCalls::ReportToStdErr),
      FCalls([this] { Wake(); }, FOnUncaught)
{
}

TConsoleMainThread::~TConsoleMainThread()
{
    FCalls.Close();
}

bool TConsoleMainThread::IsMainThread() const
{
    return std::this_thread::get_id() == FMainThreadId;
}

void TConsoleMainThread::RequireMainThread(const char* operation) const
{
    if (!IsMainThread())
        throw std::logic_error(std::string(operation) + " is only allowed on the main thread");
}

void TConsoleMainThread::Synchronize(const TMainThreadCall& fn)
{
    // On the main thread the call runs at once, because waiting for the loop from inside it would
    // never end. On other threads a null call is replaced by an empty one, so the caller still
    // waits until the loop reaches it.
    if (IsMainThread()) {
        if (fn)
            fn();
        return;
    }
    FCalls.Synchronize(fn ? fn : TMainThreadCall([] {}));
}

void TConsoleMainThread::Queue(TMainThreadCall fn)
{
    if (fn)
        FCalls.Post(std::move(fn));
}

std::size_t TConsoleMainThread::ProcessPendingCalls()
{
    RequireMainThread("ProcessPendingCalls");
    return FCalls.RunPending();
}

void TConsoleMainThread::Wake()
{
    {
        std::lock_guard lock(FMutex);
        ++FWakeCount;
    }
    FWakeUp.notify_all();
}

bool TConsoleMainThread::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    RequireMainThread("WaitFor");
    const auto start = TClock::now();
    // Timeouts above a year count as endless, which keeps start plus timeout from overflowing the
    // clock.
    const bool endless = timeout == Infinite || timeout > std::chrono::hours(24 * 365);
    const auto deadline = endless ? TClock::time_point::max() : start + timeout;
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard lock(FMutex);
            seen = FWakeCount;
        }
        FCalls.RunPending();
        RunDueTimers();
        if (done && done())
            return true;
        const auto now = TClock::now();
        if (now >= deadline)
            return false;
        std::unique_lock lock(FMutex);
        // Sleeps until the deadline or the next timer is due, or until the wake count changes.
        const auto wakeAt = std::min(deadline, NextTimerDue());
        const auto woken = [&] { return FWakeCount != seen; };
        if (wakeAt == TClock::time_point::max())
            FWakeUp.wait(lock, woken);
        else
            FWakeUp.wait_until(lock, wakeAt, woken);
    }
}

int TConsoleMainThread::Run()
{
    RequireMainThread("Run");
    WaitFor([this] {
        std::lock_guard lock(FMutex);
        return FQuit;
    });
    std::lock_guard lock(FMutex);
    // The flag is reset so that each Quit ends exactly one Run: a nested Run consumes it and the
    // outer Run goes on.
    FQuit = false;
    return FExitCode;
}

void TConsoleMainThread::Quit(int exitCode)
{
    {
        std::lock_guard lock(FMutex);
        FQuit = true;
        FExitCode = exitCode;
        ++FWakeCount;
    }
    FWakeUp.notify_all();
}

TTimerId TConsoleMainThread::StartTimer(std::chrono::milliseconds interval, TMainThreadCall onTimer)
{
    if (interval.count() <= 0)
        throw std::invalid_argument("A timer needs an interval above zero");
    TTimerId id;
    {
        std::lock_guard lock(FMutex);
        id = ++FLastTimerId;
        FTimers[id] = {interval, TClock::now() + interval,
                       std::make_shared<TMainThreadCall>(std::move(onTimer))};
        // Raising the count lets a sleeping WaitFor recompute its wake time to include the new
        // timer.
        ++FWakeCount;
    }
    FWakeUp.notify_all();
    return id;
}

void TConsoleMainThread::StopTimer(TTimerId timer)
{
    std::lock_guard lock(FMutex);
    FTimers.erase(timer);
}

// Caller holds FMutex.
TConsoleMainThread::TClock::time_point TConsoleMainThread::NextTimerDue() const
{
    auto next = TClock::time_point::max();
    for (const auto& [id, timer] : FTimers) {
        // A running timer is skipped, so a loop nested inside its function does not wait for it.
        if (!timer.Running && timer.Due < next)
            next = timer.Due;
    }
    return next;
}

void TConsoleMainThread::RunDueTimers()
{
    std::vector<TTimerId> due;
    {
        std::lock_guard lock(FMutex);
        const auto now = TClock::now();
        for (const auto& [id, timer] : FTimers) {
            if (!timer.Running && timer.Due <= now)
                due.push_back(id);
        }
    }
    for (TTimerId id : due) {
        std::shared_ptr<TMainThreadCall> onTimer;
        {
            // Look again: an earlier timer's function may have stopped this one.
            std::lock_guard lock(FMutex);
            auto it = FTimers.find(id);
            if (it == FTimers.end() || it->second.Running)
                continue;
            auto& timer = it->second;
            const auto now = TClock::now();
            // For example, with an interval of 100 ms, a due time of 1000 and now at 1350, the new
            // due time of 1100 is already past, so it becomes 1450.
            timer.Due += timer.Interval;
            if (timer.Due <= now)
                timer.Due = now + timer.Interval; // periods missed are not made up
            timer.Running = true;
            // The function is shared, so it stays alive if StopTimer erases the timer while the
            // function is running.
            onTimer = timer.OnTimer;
        }
        try {
            if (*onTimer)
                (*onTimer)();
        } catch (...) {
            FOnUncaught(std::current_exception());
        }
        // Running is cleared only if the timer was not stopped in the meantime.
        std::lock_guard lock(FMutex);
        auto it = FTimers.find(id);
        if (it != FTimers.end())
            it->second.Running = false;
    }
}

} // namespace OrvoStore
