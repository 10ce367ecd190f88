#pragma once
// The user's number and date format: the one place that knows the decimal separator and the
// date separator of the user's locale. The locale is named by LC_ALL, else LC_NUMERIC (numbers)
// or LC_TIME (dates), else LANG; an unknown or unnamed locale gives "." and "/".
// The format is read once and cached; every function is thread-safe. Conversions never use the
// C library's global locale, which a toolkit may change at any time.
#include "Utils/DateTime.h"

#include <string>

namespace OrvoStore {

struct TLocaleFormat {
    std::string DecimalSeparator = ".";
    std::string DateSeparator = "/";
};

// The user's format (read from the environment on first use).
TLocaleFormat UserLocaleFormat();
// Reads the environment again (after a change of LC_* or LANG).
void ReloadUserLocaleFormat();
// The format of named locales ("it_IT.UTF-8"); a locale that cannot be loaded gives the defaults.
TLocaleFormat LocaleFormatFor(const std::string& numericLocale, const std::string& timeLocale);
// The separator of a date pattern such as "%d.%m.%Y" (the first character between conversions),
// "/" when there is none.
std::string DateSeparatorFromPattern(const std::string& pattern);

// Fixed-point text with `decimals` digits after the separator, rounded half away from zero on
// the shortest decimal form of the value (so 1.25 and 1.15 round up, as people expect).
std::string FormatFixed(double value, int decimals, const std::string& decimalSeparator);
// FormatFixed in the user's format.
std::string FormatFloat(double value, int decimals);

// Text to double: optional blanks around, optional sign, digits with an optional decimal
// separator, optional exponent. Anything else raises EConvertError.
double ParseFloat(const std::string& text, const std::string& decimalSeparator);
double ParseFloat(const std::string& text);
bool TryParseFloat(const std::string& text, const std::string& decimalSeparator, double& value);

// "dd/mm/yyyy" with the date separator of the format.
std::string FormatDate(TDateTime value, const TLocaleFormat& format);
std::string FormatDate(TDateTime value);

} // namespace OrvoStore
