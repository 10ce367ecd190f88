#pragma once
// The locale settings of the user's environment and the data of named locales, read from the C
// library without touching its global locale (which a toolkit may change at any time).
// Any thread.
#include <optional>
#include <string>

namespace OrvoStore::Platform {

// The locale that applies to one category, by POSIX precedence: LC_ALL, then the category's
// variable (LC_NUMERIC, LC_TIME, LC_MESSAGES ...), then LANG; "" when none is set.
std::string LocaleNameFor(const char* categoryVariable);

// The decimal separator of a named locale ("it_IT.UTF-8" -> ","); none when the locale cannot be
// loaded or the name is empty.
std::optional<std::string> LocaleDecimalSeparator(const std::string& locale);
// The date pattern of a named locale ("%d/%m/%Y"); none when the locale cannot be loaded.
std::optional<std::string> LocaleDatePattern(const std::string& locale);

} // namespace OrvoStore::Platform
