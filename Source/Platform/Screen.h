#pragma once
// Monitors as the front end sees them. The windowed front end installs a provider at start;
// without one (console, no display) there are no monitors. Called on the main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OrvoStore::Platform {

struct TMonitorDescription {
    std::uint32_t Width = 0, Height = 0, DPI = 0, BitsPerPixel = 0, Frequency = 0;
    std::string Name;
};

using TMonitorProvider = std::function<std::vector<TMonitorDescription>()>;
void SetMonitorProvider(TMonitorProvider provider);
std::vector<TMonitorDescription> QueryMonitors();

} // namespace OrvoStore::Platform
