#pragma once
// Receives termination signals on a thread of its own (sigwait) instead of in a signal handler,
// so that the receiver may take locks and hand the signal to the main thread (IMainThread::Queue).
//
// Threading contract: construct on the main thread before any other thread is started (the
// signals are blocked in the constructing thread and every thread it starts later inherits
// that); OnSignal runs on the waiter's own thread; destroy on the constructing thread. The
// signals stay blocked after destruction (a late one stays pending instead of killing the
// process half-way through its clean-up).
#include <functional>
#include <initializer_list>
#include <memory>

namespace OrvoStore::Platform {

class TSignalWaiter {
public:
    TSignalWaiter(std::initializer_list<int> ASignals, std::function<void(int)> AOnSignal);
    ~TSignalWaiter();
    TSignalWaiter(const TSignalWaiter&) = delete;
    TSignalWaiter& operator=(const TSignalWaiter&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// Blocks the termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) in the calling thread. A
// background thread started before the process's TSignalWaiter calls it first, so that a signal
// meant for the waiter is never delivered to it (where it would end the process at once).
void BlockTerminationSignalsInThisThread();

} // namespace OrvoStore::Platform
