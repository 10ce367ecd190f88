#pragma once
// The main-thread dispatcher of the console front end (and of the tests): a plain run loop that
// serves the workers' calls and the timers until Quit.
//
// Threading contract: constructed on the thread that becomes its main thread (or given its id);
// Run, ProcessPendingCalls and WaitFor on that thread only (they throw std::logic_error
// elsewhere); everything else on any thread. See IMainThread. Nothing here may be called from a
// signal handler: a front end that reacts to signals receives them on a thread of its own
// (sigwait) and hands them over with Queue.
#include "Session/MainThread.h"
#include "Apps/MainThreadCalls.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace OrvoStore {

class TConsoleMainThread : public IMainThread {
public:
    // onUncaught receives what a queued call or a timer threw (default: a line on stderr).
    explicit TConsoleMainThread(std::thread::id mainThread = std::this_thread::get_id(),
                                TMainThreadCalls::TUncaughtEvent onUncaught = nullptr);
    // Synchronised calls that are still waiting fail with EAcException.
    ~TConsoleMainThread() override;

    bool IsMainThread() const override;
    void Synchronize(const TMainThreadCall& fn) override;
    void Queue(TMainThreadCall fn) override;
    std::size_t ProcessPendingCalls() override;
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = Infinite) override;
    void Wake() override;
    TTimerId StartTimer(std::chrono::milliseconds interval, TMainThreadCall onTimer) override;
    void StopTimer(TTimerId timer) override;

    // Main thread: serves calls and timers until Quit; answers the exit code given to Quit.
    // A Quit made before Run ends the next Run at once. A Run started inside a call (a modal
    // loop) is ended by the next Quit; the outer Run then goes on.
    int Run();
    // Any thread: ends Run (after the call being served, if any).
    void Quit(int exitCode = 0);

private:
    using TClock = std::chrono::steady_clock;
    struct TTimer {
        std::chrono::milliseconds Interval;
        TClock::time_point Due;
        std::shared_ptr<TMainThreadCall> OnTimer;
        bool Running = false;
    };

    void RequireMainThread(const char* operation) const;
    void RunDueTimers();
    TClock::time_point NextTimerDue() const;

    const std::thread::id FMainThreadId;
    TMainThreadCalls::TUncaughtEvent FOnUncaught;
    mutable std::mutex FMutex;
    std::condition_variable FWakeUp;
    std::uint64_t FWakeCount = 0; // grows with every call added, Wake, Quit and timer change
    std::map<TTimerId, TTimer> FTimers;
    TTimerId FLastTimerId = 0;
    bool FQuit = false;
    int FExitCode = 0;
    TMainThreadCalls FCalls; // last: it is closed first, while the rest still exists
};

} // namespace OrvoStore
