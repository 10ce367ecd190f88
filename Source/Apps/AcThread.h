#pragma once
// A worker thread that runs one job method exactly once and, when the job has ended, makes one
// last notification call on the main thread. While it runs, the job can make further
// notification calls on the main thread (DoSynchronize) at any time; each one blocks the worker
// until the main thread has run it.
//
// Threading contract:
// - Create, Run, Pause, Stop, Paused (write) and destruction on the main thread (or on another
//   thread that is not this worker; then Stop only joins and cannot serve calls itself).
// - DoSynchronize and checkPauseAndStop on the worker (DoSynchronize on the main thread runs the
//   notification at once).
// - Paused, Alive and Finished may be read on any thread.
// - Stop and the destructor wait for the worker's end; on the main thread the wait keeps serving
//   the worker's synchronised calls, including the final one. They must not be called from
//   inside one of this thread's own synchronised calls (the worker is waiting for that call to
//   return, so its end cannot come).
// - A class that overrides Execute stops the thread in its own destructor.
#include "Session/MainThread.h"
#include "Apps/ManualResetEvent.h"
#include "Utils/ProgressInfo.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace OrvoStore {

class TAcThread {
public:
    // Created suspended: nothing runs before the first Run. AMainThread null: the dispatcher in
    // use (CurrentMainThread).
    TAcThread(TAcEvent AOnExecute, TAcEvent AOnSyncronize, std::shared_ptr<IMainThread> AMainThread = nullptr);
    // Stop (which waits for the end), then the events go.
    virtual ~TAcThread();
    TAcThread(const TAcThread&) = delete;
    TAcThread& operator=(const TAcThread&) = delete;

    // Clears a pause and a stop request, and starts the thread if it has not been started.
    void Run();
    void Pause();
    // Requests a stop, releases a pause so the job can see the request, and waits for the end.
    // A thread that was never started has no end to wait for.
    void Stop();
    // Runs the notification method on the main thread and returns when it has run.
    void DoSynchronize();
    // Worker: blocks while paused; answers true to carry on, false when a stop is requested.
    virtual bool checkPauseAndStop();

    bool Paused() const { return !FDoWorkFlag.IsSet(); }
    void SetPaused(bool AValue);
    // False once the job has ended (already during the final notification).
    bool Alive() const { return !FTerminated.load(); }
    bool Finished() const { return FAcFinished.load(); }
    // What escaped the job method, kept and not reported (null when nothing did). Read it after
    // the end, or during the final notification.
    std::exception_ptr FatalException() const { return FFatalException; }

protected:
    // Worker: names the thread after the class, then calls the job method once.
    virtual void Execute();
    // Worker, after Execute: marks the thread finished, then sets its terminated flag.
    virtual void DoTerminate();
    // Worker, when the terminated flag is set: the final notification.
    virtual void TerminatedSet();
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // The class name of the object, as debuggers show the thread.
    std::string ThreadClassName() const;

private:
    void ThreadProc();
    void WaitForEnd();

    TManualResetEvent FDoWorkFlag;    // signalled: may work; not signalled: paused
    TManualResetEvent FStayAliveFlag; // signalled: stop requested
    const TAcEvent FOnExecute;
    const TAcEvent FOnSyncronize;
    std::atomic<bool> FAcFinished{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FEnded{false}; // the worker has done its last step
    std::exception_ptr FFatalException;
    const std::shared_ptr<IMainThread> FMainThread;
    std::atomic<std::thread::id> FWorkerId{};
    bool FStarted = false;
    std::thread FThread;
};

} // namespace OrvoStore
