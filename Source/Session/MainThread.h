#pragma once
// The main thread as the engine sees it: the thread that owns the windows (or the console loop),
// runs every public operation of a job and every update event. Workers hand work to it here.
//
// Threading contract:
// - IsMainThread, Synchronize, Queue, Wake, StartTimer and StopTimer may be called on any thread.
// - Synchronize on a worker blocks that worker until the main thread has run the function; an
//   exception thrown by the function is rethrown on the worker. On the main thread it runs the
//   function at once.
// - ProcessPendingCalls and WaitFor are called on the main thread only. Every wait of the main
//   thread (for a worker to end, a pause, a prompt) goes through WaitFor, which keeps running the
//   synchronised and queued calls, and due timers, while it waits; so a worker that is waiting
//   for its synchronised call can always finish, and the two threads never lock each other.
// - Calls run on the main thread one at a time, in the order in which they were made.
// - Timer functions run on the main thread, while its loop runs or during a WaitFor.
//
// The front end implements this: the console front end with TConsoleMainThread, the windowed
// one on its event loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace OrvoStore {

using TMainThreadCall = std::function<void()>;
using TTimerId = std::uint64_t; // 0 is never a timer

class IMainThread {
public:
    static constexpr std::chrono::milliseconds Infinite = std::chrono::milliseconds::max();

    virtual ~IMainThread() = default;

    virtual bool IsMainThread() const = 0;

    // Runs fn on the main thread and returns when it has run; rethrows what fn threw.
    virtual void Synchronize(const TMainThreadCall& fn) = 0;
    // Runs fn later on the main thread and returns at once. What fn throws is reported by the
    // front end (it never reaches the caller, who has moved on).
    virtual void Queue(TMainThreadCall fn) = 0;

    // Main thread: runs the calls waiting now (not those that they make in turn); answers how
    // many ran.
    virtual std::size_t ProcessPendingCalls() = 0;
    // Main thread: waits until done() is true or the time-out passes, serving calls and timers
    // meanwhile; answers done(). done() is checked after every served call and after every Wake,
    // so a worker that changes what done() looks at without making a call must call Wake.
    virtual bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = Infinite) = 0;
    // Any thread: makes a waiting main thread check its condition again.
    virtual void Wake() = 0;

    // A periodic timer whose function runs on the main thread every `interval` (> 0) from now;
    // missed periods are not made up. A timer's function never runs inside itself.
    virtual TTimerId StartTimer(std::chrono::milliseconds interval, TMainThreadCall onTimer) = 0;
    // Stops a timer (an unknown or stopped one is ignored); its function is not started again.
    virtual void StopTimer(TTimerId timer) = 0;

    // Main thread: lets the time pass while serving calls and timers.
    void Sleep(std::chrono::milliseconds duration) { WaitFor([] { return false; }, duration); }
};

// The dispatcher in use. Until the front end installs its own, the default one that the program
// installed at its start (the console dispatcher of the thread that started the program);
// SetMainThread(nullptr) puts that default back. CurrentMainThread throws std::logic_error when
// neither is installed. Any thread.
std::shared_ptr<IMainThread> CurrentMainThread();
void SetMainThread(std::shared_ptr<IMainThread> mainThread);
// Installs the default dispatcher and makes it the one in use. Called once by the program's
// main (and the tests' main) before any job starts.
void SetDefaultMainThread(std::shared_ptr<IMainThread> mainThread);

} // namespace OrvoStore
