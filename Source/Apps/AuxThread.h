#pragma once
// The holder of a job's worker thread: owns at most one TAcThread and replaces it with a fresh
// one for every new run, so a thread object never runs a second job.
//
// Threading contract: Create, Run, Stop, Pause, Paused and destruction on the main thread;
// DoSynchronize and checkPauseAndStop on the worker of the current thread object (the object is
// kept while that worker can still reach it: it is only replaced or freed after its end);
// ThreadAlive on any thread.
#include "Apps/AcThread.h"

#include <memory>

namespace OrvoStore {

class TAuxThread {
public:
    // AMainThread null: the dispatcher in use when a thread object is made.
    explicit TAuxThread(std::shared_ptr<IMainThread> AMainThread = nullptr);
    // Frees the thread object, which stops it and waits for its end.
    virtual ~TAuxThread();
    TAuxThread(const TAuxThread&) = delete;
    TAuxThread& operator=(const TAuxThread&) = delete;

    // Frees a finished thread object; makes a new one with these methods when there is none;
    // then runs it. A thread object that has not finished is only re-signalled (its pause and
    // stop request cleared) and keeps its own methods.
    void Run(TAcEvent AOnExecute, TAcEvent AOnSyncronize);
    // These four throw EAcException "Thread is not running" without a thread object.
    void Stop();
    void Pause();
    void DoSynchronize();
    bool Paused() const;
    // Throws EAcException "Thread is not created" without a thread object.
    virtual bool checkPauseAndStop();
    // A thread object exists and is alive.
    bool ThreadAlive() const;

private:
    const TAcThread& Required(const char* message) const;
    TAcThread& Required(const char* message);

    const std::shared_ptr<IMainThread> FMainThread;
    std::unique_ptr<TAcThread> FThread;
};

} // namespace OrvoStore
