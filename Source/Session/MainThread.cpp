/*
 * Keeps the process-wide default and current main-thread dispatchers behind one mutex. The current
 * one falls back to the default while it is unset.
 */
#include "Session/MainThread.h"

#include <mutex>
#include <stdexcept>

namespace OrvoStore {

namespace {

std::mutex CurrentMutex;
std::shared_ptr<IMainThread> Default;
std::shared_ptr<IMainThread> Current;

} // namespace

std::shared_ptr<IMainThread> CurrentMainThread()
{
    std::lock_guard lock(CurrentMutex);
    // Current is filled lazily, so after SetMainThread(nullptr) the next call returns the default
    // again.
    if (!Current)
        Current = Default;
    if (!Current)
        throw std::logic_error("no main-thread dispatcher is installed");
    return Current;
}

void SetMainThread(std::shared_ptr<IMainThread> mainThread)
{
    std::lock_guard lock(CurrentMutex);
    Current = std::move(mainThread);
}

void SetDefaultMainThread(std::shared_ptr<IMainThread> mainThread)
{
    std::lock_guard lock(CurrentMutex);
    Default = std::move(mainThread);
    // Cleared so that the next CurrentMainThread picks up the new default instead of a dispatcher
    // installed earlier.
    Current.reset();
}

} // namespace OrvoStore
