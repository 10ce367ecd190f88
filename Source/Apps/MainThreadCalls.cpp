#include "Apps/MainThreadCalls.h"

#include "Base/Exceptions.h"

#include <iostream>

namespace OrvoStore {

// Owned by the waiting worker and the queue together, so the worker never touches the queue
// after its call has finished (the queue may be gone by then).
struct TMainThreadCalls::TSyncState {
    std::mutex Mutex;
    std::condition_variable Finished;
    bool Done = false;
    std::exception_ptr Error;
};

TMainThreadCalls::TMainThreadCalls(TPostedEvent onPosted, TUncaughtEvent onUncaught)
    : FOnPosted(std::move(onPosted)), FOnUncaught(onUncaught ? std::move(onUncaught) : ReportToStdErr)
{
}

TMainThreadCalls::~TMainThreadCalls()
{
    Close();
}

void TMainThreadCalls::Synchronize(const TCall& fn)
{
    auto sync = std::make_shared<TSyncState>();
    {
        std::lock_guard lock(FMutex);
        if (FClosed)
            throw EAcException("The main thread no longer runs synchronised calls");
        // The caller's function lives on the caller's stack until Finish: the caller waits.
        FEntries.push_back({[&fn] { fn(); }, sync});
    }
    if (FOnPosted)
        FOnPosted();
    std::exception_ptr error;
    {
        std::unique_lock lock(sync->Mutex);
        sync->Finished.wait(lock, [&] { return sync->Done; });
        // Taken out, so the exception object belongs to this thread alone from now on.
        error = std::move(sync->Error);
    }
    if (error)
        std::rethrow_exception(error);
}

void TMainThreadCalls::Post(TCall fn)
{
    {
        std::lock_guard lock(FMutex);
        if (FClosed)
            return;
        FEntries.push_back({std::move(fn), nullptr});
    }
    if (FOnPosted)
        FOnPosted();
}

void TMainThreadCalls::Finish(const std::shared_ptr<TSyncState>& sync, std::exception_ptr error)
{
    std::lock_guard lock(sync->Mutex);
    sync->Error = std::move(error);
    sync->Done = true;
    // Notified under the lock: once Done is seen the worker may drop the state at once.
    sync->Finished.notify_all();
}

std::size_t TMainThreadCalls::RunPending()
{
    std::size_t waiting;
    {
        std::lock_guard lock(FMutex);
        waiting = FEntries.size();
    }
    std::size_t ran = 0;
    for (; ran < waiting; ++ran) {
        TEntry entry;
        {
            std::lock_guard lock(FMutex);
            if (FEntries.empty())
                break; // a nested round ran the rest
            entry = std::move(FEntries.front());
            FEntries.pop_front();
        }
        std::exception_ptr error;
        try {
            entry.Fn();
        } catch (...) {
            error = std::current_exception();
        }
        if (entry.Sync)
            Finish(entry.Sync, std::move(error));
        else if (error)
            FOnUncaught(error);
    }
    return ran;
}

bool TMainThreadCalls::HasPending() const
{
    std::lock_guard lock(FMutex);
    return !FEntries.empty();
}

void TMainThreadCalls::Close()
{
    std::deque<TEntry> dropped;
    {
        std::lock_guard lock(FMutex);
        FClosed = true;
        dropped.swap(FEntries);
    }
    for (auto& entry : dropped) {
        if (entry.Sync)
            Finish(entry.Sync, std::make_exception_ptr(
                                   EAcException("The main thread no longer runs synchronised calls")));
    }
}

void TMainThreadCalls::ReportToStdErr(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::cerr << "Unhandled exception in a main-thread call: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Unhandled exception in a main-thread call" << std::endl;
    }
}

} // namespace OrvoStore
