#include "Descriptor/ServiceReportQueue.h"

#include "Descriptor/SetupServiceClient.h"
#include "Platform/SignalWaiter.h"
#include "Utils/SystemQueries.h"

namespace OrvoStore {

TServiceReportQueue::TServiceReportQueue(TSender ASender) : FSender(std::move(ASender)) {}

TServiceReportQueue::~TServiceReportQueue() { Drain(std::chrono::milliseconds(0)); }

void TServiceReportQueue::Push(const TLogSetup& AEntry, const std::string& AIDLicenza)
{
    std::lock_guard<std::mutex> lock(FMutex);
    if (FClosed)
        return;
    FItems.push_back({AEntry, AIDLicenza});
    if (!FThread.joinable())
        FThread = std::thread([this] { SendLoop(); });
    FChanged.notify_all();
}

std::size_t TServiceReportQueue::Drain(std::chrono::milliseconds ALimit)
{
    std::unique_lock<std::mutex> lock(FMutex);
    if (FClosed)
        return 0; // drained before: what was left then is gone already
    FClosed = true;
    FChanged.notify_all();
    FChanged.wait_for(lock, ALimit, [this] { return FItems.empty() && !FSending; });
    const std::size_t dropped = FItems.size();
    FItems.clear();
    FChanged.notify_all();
    lock.unlock();
    // A service that still holds a report gets no more time; the sender then sees the closed,
    // empty queue and returns. Push starts no thread once the queue is closed, so FThread is
    // stable here.
    FAbort.Abort();
    if (FThread.joinable())
        FThread.join();
    return dropped;
}

void TServiceReportQueue::SendLoop()
{
    // This thread may start before the console's signal waiter: termination signals go there.
    Platform::BlockTerminationSignalsInThisThread();
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return !FItems.empty() || FClosed; });
        if (FItems.empty())
            return; // closed and empty
        TItem item = std::move(FItems.front());
        FItems.pop_front();
        FSending = true;
        lock.unlock();
        try {
            FSender(item.Entry, item.IDLicenza, FAbort);
        } catch (...) {
            // A report that fails is lost; the log line stays.
        }
        lock.lock();
        FSending = false;
        FChanged.notify_all();
    }
}

namespace {

// The queue itself is never destroyed, so that a report made while the process's statics go
// away is dropped, not sent to a queue that is gone. Its thread is not left running: the end of
// the program drains it, and an exit that did not (exit() from a deeper call) drains it when
// the statics are destroyed.
TServiceReportQueue* ProcessQueue(bool ACreate)
{
    static std::mutex guard;
    static TServiceReportQueue* queue = nullptr;
    std::lock_guard<std::mutex> lock(guard);
    if (!queue && ACreate) {
        queue = new TServiceReportQueue(
            [](const TLogSetup& AEntry, const std::string& AIDLicenza, TServiceHttpAbort& AAbort) {
                return IsInternetConnected() && TRESTConnect::SendLogSetup(AEntry, AIDLicenza, &AAbort);
            });
        static const struct TDrainAtExit {
            ~TDrainAtExit() { queue->Drain(std::chrono::milliseconds(0)); }
        } drainAtExit;
    }
    return queue;
}

} // namespace

void QueueServiceReport(const TLogSetup& AEntry, const std::string& AIDLicenza)
{
    ProcessQueue(true)->Push(AEntry, AIDLicenza);
}

std::size_t DrainServiceReports(std::chrono::milliseconds ALimit)
{
    TServiceReportQueue* queue = ProcessQueue(false);
    return queue ? queue->Drain(ALimit) : 0;
}

} // namespace OrvoStore
