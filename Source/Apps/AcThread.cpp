/*
 * Drives one worker thread through its life. Run starts it once, and ThreadProc runs Execute and
 * then DoTerminate. The chain Terminate, TerminatedSet, DoSynchronize then makes the final
 * notification on the main thread. Two manual-reset events carry the pause and stop requests that
 * checkPauseAndStop reads. WaitForEnd, reached through Stop and the destructor, serves the main
 * thread's dispatcher until FEnded is set and only then joins, so a worker blocked in a
 * synchronised call can still finish.
 */
#include "Apps/AcThread.h"

#include "Platform/ThreadName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace OrvoStore {

TAcThread::TAcThread(TAcEvent AOnExecute, TAcEvent AOnSyncronize, std::shared_ptr<IMainThread> AMainThread)
    : FOnExecute(std::move(AOnExecute)),
      FOnSyncronize(std::move(AOnSyncronize)),
      FMainThread(AMainThread ? std::move(AMainThread) : CurrentMainThread())
{
    // The work flag starts set, so the job runs unpaused unless Pause is called, and the stop flag
    // starts clear.
    FDoWorkFlag.Set();
    FStayAliveFlag.Reset();
}

TAcThread::~TAcThread()
{
    Stop();
}

void TAcThread::Run()
{
    FDoWorkFlag.Set();
    FStayAliveFlag.Reset();
    if (!FStarted) {
        FThread = std::thread([this] { ThreadProc(); });
        FStarted = true;
    }
}

void TAcThread::Pause()
{
    FDoWorkFlag.Reset();
}

void TAcThread::SetPaused(bool AValue)
{
    if (AValue)
        FDoWorkFlag.Reset();
    else
        FDoWorkFlag.Set();
}

void TAcThread::Stop()
{
    FStayAliveFlag.Set();
    FDoWorkFlag.Set();
    WaitForEnd();
}

void TAcThread::WaitForEnd()
{
    if (!FStarted)
        return;
    if (std::this_thread::get_id() == FWorkerId.load())
        return; // the worker cannot wait for its own end
    // On the main thread a plain join would block against a worker waiting in Synchronize. WaitFor
    // keeps serving those calls until FEnded turns true, and the join after it then returns.
    if (FMainThread->IsMainThread())
        FMainThread->WaitFor([this] { return FEnded.load(); });
    if (FThread.joinable())
        FThread.join();
}

void TAcThread::DoSynchronize()
{
    if (FOnSyncronize)
        FMainThread->Synchronize(FOnSyncronize);
}

bool TAcThread::checkPauseAndStop()
{
    // Blocks while the work flag is reset. Stop sets that flag as well as the stop flag, so a
    // paused worker wakes and sees the stop request.
    FDoWorkFlag.Wait();
    return !FStayAliveFlag.IsSet();
}

void TAcThread::ThreadProc()
{
    FWorkerId.store(std::this_thread::get_id());
    const auto mainThread = FMainThread;
    try {
        Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    try {
        DoTerminate();
    } catch (...) {
        // The final notification failed: kept like an exception of the job, never reported.
        if (!FFatalException)
            FFatalException = std::current_exception();
    }
    FEnded.store(true);
    mainThread->Wake();
}

void TAcThread::Execute()
{
    Platform::SetCurrentThreadName(ThreadClassName());
    if (FOnExecute)
        FOnExecute();
}

void TAcThread::DoTerminate()
{
    FAcFinished.store(true);
    Terminate();
}

void TAcThread::Terminate()
{
    FTerminated.store(true);
    TerminatedSet();
}

void TAcThread::TerminatedSet()
{
    DoSynchronize();
}

std::string TAcThread::ThreadClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const auto scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

} // namespace OrvoStore
