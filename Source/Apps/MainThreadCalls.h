#pragma once
// The queue of calls that workers hand to the main thread: synchronised calls (the worker waits
// for the result) and queued ones (nobody waits), kept in one list so that they run in the order
// in which they were made. A main-thread dispatcher owns one and decides when to run it.
//
// Threading contract: Synchronize, Post and HasPending on any thread (Synchronize never on the
// thread that runs the queue, which would wait for itself); RunPending on the main thread only;
// Close on the main thread, when the dispatcher goes away.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace OrvoStore {

class TMainThreadCalls {
public:
    using TCall = std::function<void()>;
    // Called after a call was added, on the adding thread and outside the queue's lock: wakes
    // the main thread.
    using TPostedEvent = std::function<void()>;
    // Receives what a queued call (or anything else run without a waiting caller) threw.
    using TUncaughtEvent = std::function<void(std::exception_ptr)>;

    explicit TMainThreadCalls(TPostedEvent onPosted, TUncaughtEvent onUncaught = nullptr);
    ~TMainThreadCalls();
    TMainThreadCalls(const TMainThreadCalls&) = delete;
    TMainThreadCalls& operator=(const TMainThreadCalls&) = delete;

    // Adds the call and blocks until the main thread has run it; rethrows its exception.
    // After Close it throws EAcException at once.
    void Synchronize(const TCall& fn);
    // Adds the call and returns. After Close the call is dropped.
    void Post(TCall fn);

    // Runs, one after the other, the calls that are waiting on entry (calls added meanwhile wait
    // for the next round). Nested rounds (a call that waits on the main thread) carry on with
    // the same list, so the order is kept. Answers how many ran.
    std::size_t RunPending();
    bool HasPending() const;

    // Refuses new calls and fails the synchronised calls still waiting, so no worker hangs.
    void Close();

    // The default report of an uncaught exception: one line on standard error.
    static void ReportToStdErr(std::exception_ptr error);

private:
    struct TSyncState;
    struct TEntry {
        TCall Fn;
        std::shared_ptr<TSyncState> Sync; // null for a queued call
    };

    void Finish(const std::shared_ptr<TSyncState>& sync, std::exception_ptr error);

    TPostedEvent FOnPosted;
    TUncaughtEvent FOnUncaught;
    mutable std::mutex FMutex;
    std::deque<TEntry> FEntries;
    bool FClosed = false;
};

} // namespace OrvoStore
