/*
 * Keeps one process-wide monitor provider behind a mutex. SetMonitorProvider replaces it;
 * QueryMonitors copies it under the lock and calls the copy after releasing it, so the provider
 * runs without the lock held. With no provider set, the list is empty.
 */
#include "Platform/Screen.h"

#include <mutex>

namespace OrvoStore::Platform {
namespace {

std::mutex& ProviderLock()
{
    static std::mutex lock;
    return lock;
}

TMonitorProvider& Provider()
{
    static TMonitorProvider provider;
    return provider;
}

} // namespace

void SetMonitorProvider(TMonitorProvider provider)
{
    std::lock_guard<std::mutex> guard(ProviderLock());
    Provider() = std::move(provider);
}

std::vector<TMonitorDescription> QueryMonitors()
{
    TMonitorProvider provider;
    {
        std::lock_guard<std::mutex> guard(ProviderLock());
        provider = Provider();
    }
    if (!provider)
        return {};
    return provider();
}

} // namespace OrvoStore::Platform
