#include "Apps/MainThread.h"

#include "Apps/ConsoleMainThread.h"

#include <mutex>
#include <thread>

namespace OrvoStore {

namespace {

// Namespace-scope objects are initialised before main runs, on the thread that starts the
// program: that thread is the program's main thread.
const std::thread::id ProgramMainThreadId = std::this_thread::get_id();

std::mutex CurrentMutex;
std::shared_ptr<IMainThread> Current;

} // namespace

std::shared_ptr<IMainThread> CurrentMainThread()
{
    std::lock_guard lock(CurrentMutex);
    if (!Current)
        Current = std::make_shared<TConsoleMainThread>(ProgramMainThreadId);
    return Current;
}

void SetMainThread(std::shared_ptr<IMainThread> mainThread)
{
    std::lock_guard lock(CurrentMutex);
    Current = std::move(mainThread);
}

} // namespace OrvoStore
