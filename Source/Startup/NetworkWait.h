#pragma once
// A network step of the start-up (the package description today) runs on a worker of its own
// while the main thread keeps the splash alive. When the step has had no answer for a few
// seconds the front end says what it waits for and lets the user stop it: the window's button,
// Ctrl+C or SIGTERM on a terminal. The step is handed a stop flag it must honour within about a
// second.
//
// Threading contract: RunNetworkStep is called on the main thread, with the main-thread
// dispatcher installed; AStep runs on the worker; the front end's calls run on the main thread.
#include "Startup/StartupUi.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

namespace OrvoStore {

// How long a network step may run before the front end says what it waits for.
inline constexpr std::chrono::milliseconds NetworkWaitNotice{3000};

enum class TNetworkStepEnd {
    Finished, // the step ended by itself
    Stopped,  // the user asked to stop; the step has ended too
};

TNetworkStepEnd RunNetworkStep(IStartupUi& AUi, const std::string& AWaitText,
                               const std::function<void(const std::atomic<bool>& AStop)>& AStep,
                               std::chrono::milliseconds ANoticeAfter = NetworkWaitNotice);

} // namespace OrvoStore
