/*
 * Turns signals into callbacks on a dedicated thread. The constructor blocks the given signals in
 * the calling thread before starting a thread that loops on sigwait and passes each signal to
 * OnSignal. The destructor sets Stopping, sends the first listed signal to that thread to wake it,
 * and joins.
 */
#include "Platform/SignalWaiter.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace OrvoStore::Platform {

struct TSignalWaiter::Impl {
    sigset_t Set{};
    int WakeSignal = 0;
    std::function<void(int)> OnSignal;
    std::atomic<bool> Stopping{false};
    std::thread Thread;
};

TSignalWaiter::TSignalWaiter(std::initializer_list<int> ASignals, std::function<void(int)> AOnSignal)
    : FImpl(std::make_unique<Impl>())
{
    sigemptyset(&FImpl->Set);
    for (int s : ASignals) {
        sigaddset(&FImpl->Set, s);
        if (!FImpl->WakeSignal)
            FImpl->WakeSignal = s;
    }
    FImpl->OnSignal = std::move(AOnSignal);
    pthread_sigmask(SIG_BLOCK, &FImpl->Set, nullptr);
    Impl* impl = FImpl.get();
    FImpl->Thread = std::thread([impl] {
        for (;;) {
            int received = 0;
            // A failed sigwait is simply retried.
            if (sigwait(&impl->Set, &received) != 0)
                continue;
            // Stopping is checked after each wake, so the destructor's wake signal is never passed
            // to OnSignal.
            if (impl->Stopping.load())
                return;
            if (impl->OnSignal)
                impl->OnSignal(received);
        }
    });
}

TSignalWaiter::~TSignalWaiter()
{
    FImpl->Stopping = true;
    if (FImpl->WakeSignal)
        pthread_kill(FImpl->Thread.native_handle(), FImpl->WakeSignal);
    FImpl->Thread.join();
}

void BlockTerminationSignalsInThisThread()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace OrvoStore::Platform
