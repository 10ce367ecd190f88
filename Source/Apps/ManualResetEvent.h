#pragma once
// An event that stays signalled until it is reset, and releases every waiter while signalled.
// Threading contract: every operation on any thread.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace OrvoStore {

class TManualResetEvent {
public:
    explicit TManualResetEvent(bool signalled = false) : FSignalled(signalled) {}
    TManualResetEvent(const TManualResetEvent&) = delete;
    TManualResetEvent& operator=(const TManualResetEvent&) = delete;

    void Set()
    {
        std::lock_guard lock(FMutex);
        FSignalled = true;
        FChanged.notify_all();
    }
    void Reset()
    {
        std::lock_guard lock(FMutex);
        FSignalled = false;
    }
    bool IsSet() const
    {
        std::lock_guard lock(FMutex);
        return FSignalled;
    }
    // Blocks until the event is signalled.
    void Wait()
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FSignalled; });
    }
    // Answers whether the event was signalled within the time.
    bool WaitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, timeout, [this] { return FSignalled; });
    }

private:
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    bool FSignalled;
};

} // namespace OrvoStore
