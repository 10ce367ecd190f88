#include "Apps/AuxThread.h"

#include "Base/Exceptions.h"

namespace OrvoStore {

namespace {
constexpr const char* NotRunning = "Thread is not running";
constexpr const char* NotCreated = "Thread is not created";
}

TAuxThread::TAuxThread(std::shared_ptr<IMainThread> AMainThread) : FMainThread(std::move(AMainThread)) {}

TAuxThread::~TAuxThread()
{
    // Stop before letting go: the worker may still reach the object through this holder while
    // the wait serves its calls.
    if (FThread)
        FThread->Stop();
    FThread.reset();
}

const TAcThread& TAuxThread::Required(const char* message) const
{
    if (!FThread)
        throw EAcException(message);
    return *FThread;
}

TAcThread& TAuxThread::Required(const char* message)
{
    if (!FThread)
        throw EAcException(message);
    return *FThread;
}

void TAuxThread::Run(TAcEvent AOnExecute, TAcEvent AOnSyncronize)
{
    if (FThread && FThread->Finished()) {
        FThread->Stop(); // its final notification may still be on the way: wait for the end
        FThread.reset();
    }
    if (!FThread)
        FThread = std::make_unique<TAcThread>(std::move(AOnExecute), std::move(AOnSyncronize), FMainThread);
    FThread->Run();
}

void TAuxThread::Stop()
{
    Required(NotRunning).Stop();
}

void TAuxThread::Pause()
{
    Required(NotRunning).Pause();
}

void TAuxThread::DoSynchronize()
{
    Required(NotRunning).DoSynchronize();
}

bool TAuxThread::Paused() const
{
    return Required(NotRunning).Paused();
}

bool TAuxThread::checkPauseAndStop()
{
    return Required(NotCreated).checkPauseAndStop();
}

bool TAuxThread::ThreadAlive() const
{
    return FThread && FThread->Alive();
}

} // namespace OrvoStore
