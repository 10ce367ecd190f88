#include "Utils/ScreenInfo.h"

#include "Platform/Screen.h"
#include "Utils/LocaleFormat.h"

#include <cmath>
#include <stdexcept>

namespace OrvoStore {
namespace {

std::string ColorsText(std::uint32_t bitsPerPixel, const std::string& decimalSeparator)
{
    const int depth = bitsPerPixel == 32 ? 24 : static_cast<int>(bitsPerPixel);
    const double colors = std::ldexp(1.0, depth);
    if (colors > 1000000.0)
        return FormatFixed(colors / 1000000.0, 1, decimalSeparator) + " milioni di colori";
    return std::to_string(static_cast<unsigned long long>(colors)) + " colori";
}

} // namespace

TGKScreenInfo::TGKScreenInfo()
{
    for (const Platform::TMonitorDescription& m : Platform::QueryMonitors()) {
        TGKMonitorInfo info;
        info.Width = m.Width;
        info.Height = m.Height;
        info.DPI = m.DPI;
        info.Name = m.Name;
        info.BitsPerPixel = m.BitsPerPixel;
        info.Frequency = m.Frequency;
        FLsMonitors.push_back(info);
    }
}

const TGKMonitorInfo& TGKScreenInfo::Monitor(int index) const
{
    if (index < 0 || index >= MonitorCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FLsMonitors[static_cast<size_t>(index)];
}

std::uint32_t TGKScreenInfo::GetMonitorDPI(int i) const { return Monitor(i).DPI; }
std::uint32_t TGKScreenInfo::GetMonitorWidth(int i) const { return Monitor(i).Width; }
std::uint32_t TGKScreenInfo::GetMonitorHeight(int i) const { return Monitor(i).Height; }
std::uint32_t TGKScreenInfo::GetMonitorBitsPerPixel(int i) const { return Monitor(i).BitsPerPixel; }
std::uint32_t TGKScreenInfo::GetMonitorFrequency(int i) const { return Monitor(i).Frequency; }
std::string TGKScreenInfo::GetMonitorName(int i) const { return Monitor(i).Name; }

std::string TGKScreenInfo::GetResolution(int aMonitorIdx) const
{
    const TGKMonitorInfo& m = Monitor(aMonitorIdx);
    return std::to_string(m.Width) + " x " + std::to_string(m.Height);
}

std::string TGKScreenInfo::GetNumberOfColorsAsString(int aMonitorIdx) const
{
    return ColorsText(Monitor(aMonitorIdx).BitsPerPixel, UserLocaleFormat().DecimalSeparator);
}

std::string TGKScreenInfo::GetNumberOfColorsAsString(int aMonitorIdx, char decimalSeparator) const
{
    return ColorsText(Monitor(aMonitorIdx).BitsPerPixel, std::string(1, decimalSeparator));
}

} // namespace OrvoStore
