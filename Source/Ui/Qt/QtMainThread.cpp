/*
 * Carries calls from any thread to the Qt main thread by posting functor events to a receiver
 * object. TMainThreadCalls holds the queue, and the callback it is given posts an event that
 * drains it. Timers are QTimers kept by id in FTimers. Ids are handed out under the mutex on any
 * thread, while timers are created and destroyed only on the main thread. FStoppedEarly records
 * stops that arrive before the timer exists.
 */
#include "Ui/Qt/QtMainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace OrvoStore {

struct TQtMainThread::TTimer {
    QTimer Timer;
    TMainThreadCall OnTimer;
    bool Running = false; // its function is running: a nested loop does not start it again
    bool Stopped = false; // stopped from inside its own function: removed once that returns
};

TQtMainThread::TQtMainThread(TMainThreadCalls::TUncaughtEvent onUncaught)
    : FMainThreadId(std::this_thread::get_id()),
      FReceiver(std::make_unique<QObject>()),
      FCalls([this] { OnMainThread([this] { FCalls.RunPending(); }); },
             onUncaught ? std::move(onUncaught) : TMainThreadCalls::ReportToStdErr)
{
}

TQtMainThread::~TQtMainThread()
{
    // Closing FCalls first stops new calls; the timers go before the receiver they are connected
    // to.
    FCalls.Close();
    FTimers.clear();
    FReceiver.reset(); // drops the events still posted to it
}

bool TQtMainThread::IsMainThread() const
{
    return std::this_thread::get_id() == FMainThreadId;
}

void TQtMainThread::RequireMainThread(const char* operation) const
{
    if (!IsMainThread())
        throw std::logic_error(std::string(operation) + " is only allowed on the main thread");
}

void TQtMainThread::OnMainThread(std::function<void()> fn)
{
    // The call is always queued, even on the main thread; it runs when the receiver's event loop
    // reaches it.
    QMetaObject::invokeMethod(FReceiver.get(), std::move(fn), Qt::QueuedConnection);
}

void TQtMainThread::Synchronize(const TMainThreadCall& fn)
{
    // On the main thread fn runs directly, since waiting for itself would never end.
    if (IsMainThread()) {
        if (fn)
            fn();
        return;
    }
    // An empty fn becomes a no-op, so the caller still waits until the main thread reaches it.
    FCalls.Synchronize(fn ? fn : TMainThreadCall([] {}));
}

void TQtMainThread::Queue(TMainThreadCall fn)
{
    if (fn)
        FCalls.Post(std::move(fn));
}

std::size_t TQtMainThread::ProcessPendingCalls()
{
    RequireMainThread("ProcessPendingCalls");
    return FCalls.RunPending();
}

void TQtMainThread::Wake()
{
    // Any posted event makes a waiting event loop return and check its condition again.
    OnMainThread([] {});
}

bool TQtMainThread::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    RequireMainThread("WaitFor");
    // A timeout above a year counts as no deadline at all.
    const bool endless = timeout == Infinite || timeout > std::chrono::hours(24 * 365);
    QDeadlineTimer deadline = endless ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout.count());
    // Wakes the loop when the time is up; started again before every wait, as a timer may
    // fire a little early.
    QTimer wakeAtDeadline;
    wakeAtDeadline.setSingleShot(true);
    wakeAtDeadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wakeAtDeadline, &QTimer::timeout, [] {});
    for (;;) {
        // Pending calls run before each check, so a call that fulfils done is seen on the same
        // pass.
        FCalls.RunPending();
        if (done && done())
            return true;
        if (deadline.hasExpired())
            return false;
        if (!endless)
            wakeAtDeadline.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime() + 1, 1, 24 * 3600 * 1000)));
        // This blocks until any event arrives; calls posted through FCalls and Wake also end the
        // wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

TTimerId TQtMainThread::StartTimer(std::chrono::milliseconds interval, TMainThreadCall onTimer)
{
    if (interval.count() <= 0 || !onTimer)
        throw std::invalid_argument("StartTimer needs a positive interval and a function");
    TTimerId id;
    {
        std::lock_guard lock(FMutex);
        // Ids rise from 1 under the mutex and are never reused, so StopTimer can tell a handed-out
        // id that is not yet created.
        id = ++FLastTimerId;
    }
    if (IsMainThread())
        CreateTimer(id, interval, std::move(onTimer));
    else
        OnMainThread([this, id, interval, onTimer = std::move(onTimer)]() mutable {
            CreateTimer(id, interval, std::move(onTimer));
        });
    return id;
}

void TQtMainThread::CreateTimer(TTimerId id, std::chrono::milliseconds interval, TMainThreadCall onTimer)
{
    {
        std::lock_guard lock(FMutex);
        // A timer stopped before its creation event ran is never created.
        if (FStoppedEarly.erase(id) > 0)
            return;
    }
    auto timer = std::make_unique<TTimer>();
    timer->OnTimer = std::move(onTimer);
    TTimer* raw = timer.get();
    QObject::connect(&raw->Timer, &QTimer::timeout, FReceiver.get(), [this, id, raw] {
        // Running blocks a second run while the function is inside a nested loop (a modal dialog
        // or WaitFor). Exceptions are reported to stderr so the timer keeps working.
        if (raw->Running || raw->Stopped)
            return;
        raw->Running = true;
        try {
            raw->OnTimer();
        } catch (...) {
            TMainThreadCalls::ReportToStdErr(std::current_exception());
        }
        raw->Running = false;
        if (raw->Stopped)
            OnMainThread([this, id] { FTimers.erase(id); });
    });
    // The interval is capped at 24 h to fit Qt's int milliseconds.
    raw->Timer.start(static_cast<int>(std::min<std::int64_t>(interval.count(), 24LL * 3600 * 1000)));
    FTimers[id] = std::move(timer);
}

void TQtMainThread::StopTimer(TTimerId timer)
{
    if (IsMainThread()) {
        DestroyTimer(timer);
        return;
    }
    OnMainThread([this, timer] { DestroyTimer(timer); });
}

void TQtMainThread::DestroyTimer(TTimerId id)
{
    auto it = FTimers.find(id);
    if (it == FTimers.end()) {
        std::lock_guard lock(FMutex);
        // An id not in the map may still be waiting for its creation event; only ids already
        // handed out are recorded.
        if (id > 0 && id <= FLastTimerId)
            FStoppedEarly.insert(id);
        return;
    }
    // The timer's own function is running, so the timeout lambda removes the timer once that
    // function returns.
    if (it->second->Running) {
        it->second->Stopped = true;
        it->second->Timer.stop();
        return;
    }
    FTimers.erase(it);
}

} // namespace OrvoStore
