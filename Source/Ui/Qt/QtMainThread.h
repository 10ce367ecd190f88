#pragma once
// The main-thread dispatcher of the windowed front end: workers' calls and timers run on the Qt
// event loop of the thread that owns the QApplication. Modal dialogs and every WaitFor keep
// serving them, because both run the event loop.
//
// Threading contract: constructed on the thread that owns the QApplication, after it exists;
// ProcessPendingCalls and WaitFor on that thread only (std::logic_error elsewhere); the rest on any
// thread (see IMainThread). Destroyed on the main thread before the QApplication.
#include "Session/MainThread.h"
#include "Apps/MainThreadCalls.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

class QObject;
class QTimer;

namespace OrvoStore {

class TQtMainThread : public IMainThread {
public:
    explicit TQtMainThread(TMainThreadCalls::TUncaughtEvent onUncaught = nullptr);
    ~TQtMainThread() override;

    bool IsMainThread() const override;
    void Synchronize(const TMainThreadCall& fn) override;
    void Queue(TMainThreadCall fn) override;
    std::size_t ProcessPendingCalls() override;
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = Infinite) override;
    void Wake() override;
    TTimerId StartTimer(std::chrono::milliseconds interval, TMainThreadCall onTimer) override;
    void StopTimer(TTimerId timer) override;

private:
    struct TTimer;

    void RequireMainThread(const char* operation) const;
    // Runs fn on the main thread: at once there, else as an event of the receiver.
    void OnMainThread(std::function<void()> fn);
    void CreateTimer(TTimerId id, std::chrono::milliseconds interval, TMainThreadCall onTimer);
    void DestroyTimer(TTimerId id);

    const std::thread::id FMainThreadId;
    std::unique_ptr<QObject> FReceiver; // lives on the main thread; its events carry the calls
    std::mutex FMutex;
    TTimerId FLastTimerId = 0;
    std::set<TTimerId> FStoppedEarly;   // stopped before the main thread created them
    std::map<TTimerId, std::unique_ptr<TTimer>> FTimers; // main thread only
    TMainThreadCalls FCalls;            // last: closed first, while the rest still exists
};

} // namespace OrvoStore
