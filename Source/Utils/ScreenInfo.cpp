#include "Utils/ScreenInfo.h"

#include "Platform/Screen.h"

#include <cmath>
#include <locale>
#include <stdexcept>

namespace OrvoStore {
namespace {

char UserDecimalSeparator()
{
    try {
        return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (const std::exception&) {
        return '.';
    }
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
    return GetNumberOfColorsAsString(aMonitorIdx, UserDecimalSeparator());
}

std::string TGKScreenInfo::GetNumberOfColorsAsString(int aMonitorIdx, char decimalSeparator) const
{
    std::uint32_t depth = Monitor(aMonitorIdx).BitsPerPixel;
    if (depth == 32)
        depth = 24;
    const double colors = std::ldexp(1.0, static_cast<int>(depth));
    if (colors > 1000000.0) {
        // Millions with one decimal, rounded half away from zero.
        const double tenths = std::round(colors / 100000.0);
        const std::string whole = std::to_string(static_cast<unsigned long long>(tenths / 10));
        const int decimal = static_cast<int>(std::fmod(tenths, 10.0));
        return whole + decimalSeparator + std::to_string(decimal) + " milioni di colori";
    }
    return std::to_string(static_cast<unsigned long long>(colors)) + " colori";
}

} // namespace OrvoStore
