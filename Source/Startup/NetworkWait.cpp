#include "Startup/NetworkWait.h"

#include "Session/MainThread.h"
#include "Platform/SignalWaiter.h"
#include "Platform/ThreadName.h"

#include <csignal>
#include <thread>

namespace OrvoStore {
namespace {

// Set by SIGINT or SIGTERM while a step runs; read by the main thread's wait.
std::atomic<bool> g_signalledStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnStopSignal(int) { g_signalledStop.store(true); }

// While it lives, SIGINT and SIGTERM ask the running step to stop instead of ending the process
// half-way (the start marker and the temporary area would be left as they are).
class TStopSignals {
public:
    TStopSignals()
    {
        g_signalledStop.store(false);
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &FOldInt);
        sigaction(SIGTERM, &action, &FOldTerm);
    }
    ~TStopSignals()
    {
        sigaction(SIGINT, &FOldInt, nullptr);
        sigaction(SIGTERM, &FOldTerm, nullptr);
    }
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

private:
    struct sigaction FOldInt {};
    struct sigaction FOldTerm {};
};

} // namespace

TNetworkStepEnd RunNetworkStep(IStartupUi& AUi, const std::string& AWaitText,
                               const std::function<void(const std::atomic<bool>& AStop)>& AStep,
                               std::chrono::milliseconds ANoticeAfter)
{
    const auto dispatcher = CurrentMainThread();
    TStopSignals signals;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Signals go to the main thread, whose wait notices them.
        Platform::BlockTerminationSignalsInThisThread();
        Platform::SetCurrentThreadName("OrvoNetStep");
        try {
            AStep(stop);
        } catch (...) {
            // A step reports its own failures; an escaped one only ends it.
        }
        done.store(true);
        dispatcher->Wake();
    });
    const auto start = std::chrono::steady_clock::now();
    bool noticeShown = false;
    // Short slices: a signal sets a flag only, without waking the wait.
    while (!dispatcher->WaitFor([&] { return done.load(); }, std::chrono::milliseconds(200))) {
        if (g_signalledStop.load())
            stop.store(true);
        if (!noticeShown && std::chrono::steady_clock::now() - start >= ANoticeAfter) {
            noticeShown = true;
            AUi.ShowNetworkWait(AWaitText, [&stop] { stop.store(true); });
        }
    }
    worker.join();
    if (g_signalledStop.load())
        stop.store(true);
    if (noticeShown)
        AUi.HideNetworkWait();
    return stop.load() ? TNetworkStepEnd::Stopped : TNetworkStepEnd::Finished;
}

} // namespace OrvoStore
