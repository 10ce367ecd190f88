#pragma once
// Reports to the setup service leave their caller at once: a queue hands them, in the order they
// were made, to one sending thread that uses the service client with its usual time-outs. The
// reports are for the maker and must never hold the user up: a service that answers slowly or
// not at all only delays the reports behind it. At the end of the process the queue gets a
// short time to empty (DrainServiceReports); what is left then is dropped (each report is also a
// line of the setup log, written before it was queued), a report still being sent is aborted
// and the sending thread has ended when the drain returns: no thread of the queue outlives it.
//
// Threading: Push and Drain from any thread but the sender's; the sender runs on the queue's own
// thread.
#include "Descriptor/LogRecords.h"
#include "Transfer/ServiceHttp.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace OrvoStore {

class TServiceReportQueue {
public:
    // Sends one report; answers whether the service took it (failures are not retried). The
    // sender ends its request when AAbort is aborted (the drain's limit is over).
    using TSender =
        std::function<bool(const TLogSetup&, const std::string& AIDLicenza, TServiceHttpAbort& AAbort)>;

    explicit TServiceReportQueue(TSender ASender);
    // Drops what is queued and aborts a send in progress (Drain with no time).
    ~TServiceReportQueue();
    TServiceReportQueue(const TServiceReportQueue&) = delete;
    TServiceReportQueue& operator=(const TServiceReportQueue&) = delete;

    // Queues a report and returns at once; dropped when the queue was drained already.
    void Push(const TLogSetup& AEntry, const std::string& AIDLicenza);
    // Closes the queue, waits up to ALimit for the queued reports to be sent, drops the rest and
    // aborts a send still in progress, then waits for the sending thread to end; answers how
    // many were dropped (a report whose sending had started counts as sent). A second drain
    // answers 0 at once.
    std::size_t Drain(std::chrono::milliseconds ALimit);

private:
    struct TItem {
        TLogSetup Entry;
        std::string IDLicenza;
    };
    void SendLoop();

    TSender FSender;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<TItem> FItems;
    bool FSending = false;
    bool FClosed = false;
    TServiceHttpAbort FAbort;
    std::thread FThread;
};

// How long the end of the process waits for the reports still queued.
inline constexpr std::chrono::seconds ServiceReportDrainLimit{5};

// The process's queue, sending through TRESTConnect::SendLogSetup when the machine is online.
void QueueServiceReport(const TLogSetup& AEntry, const std::string& AIDLicenza);
// Drains the process's queue (see TServiceReportQueue::Drain); 0 when nothing was ever queued.
std::size_t DrainServiceReports(std::chrono::milliseconds ALimit = ServiceReportDrainLimit);

} // namespace OrvoStore
