#pragma once
// A snapshot of the monitors, taken when the object is made, from the front end's monitor
// provider (none without a display). Used on the main thread.
#include <cstdint>
#include <string>
#include <vector>

namespace OrvoStore {

struct TGKMonitorInfo {
    bool Primary = false;          // never set
    std::uint32_t Width = 0;       // pixels of the current mode
    std::uint32_t Height = 0;
    std::uint32_t DPI = 0;         // logical pixels per inch
    std::string Name;
    std::uint32_t BitsPerPixel = 0;
    std::uint32_t Frequency = 0;   // refresh rate in hertz
};

class TGKScreenInfo {
public:
    TGKScreenInfo();

    int MonitorCount() const { return static_cast<int>(FLsMonitors.size()); }
    // An index outside 0 .. MonitorCount() - 1 raises std::out_of_range.
    std::uint32_t GetMonitorDPI(int monitorIdx) const;
    std::uint32_t GetMonitorWidth(int monitorIdx) const;
    std::uint32_t GetMonitorHeight(int monitorIdx) const;
    std::uint32_t GetMonitorBitsPerPixel(int monitorIdx) const;
    std::uint32_t GetMonitorFrequency(int monitorIdx) const;
    std::string GetMonitorName(int monitorIdx) const;
    // "1920 x 1080"
    std::string GetResolution(int aMonitorIdx) const;
    // "16,8 milioni di colori", "256 colori"; a depth of 32 counts as 24. The decimal separator
    // is the user's (UserLocaleFormat of Utils/LocaleFormat.h), or the one given.
    std::string GetNumberOfColorsAsString(int aMonitorIdx) const;
    std::string GetNumberOfColorsAsString(int aMonitorIdx, char decimalSeparator) const;

private:
    const TGKMonitorInfo& Monitor(int index) const;
    std::vector<TGKMonitorInfo> FLsMonitors;
};

} // namespace OrvoStore
