#include "Descriptor/FloatText.h"

#include "Utils/LocaleFormat.h"

#include <charconv>
#include <cmath>

namespace OrvoStore {

std::string FormatFloatShortest(double AValue)
{
    if (!std::isfinite(AValue))
        return "0";
    // The longest fixed form of a double (the smallest subnormal) has about 770 characters.
    char buffer[1024];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, AValue, std::chars_format::fixed);
    if (error != std::errc())
        return "0";
    std::string text(buffer, end);
    if (auto dot = text.find('.'); dot != std::string::npos)
        text.replace(dot, 1, UserLocaleFormat().DecimalSeparator);
    return text;
}

} // namespace OrvoStore
