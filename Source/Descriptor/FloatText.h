#pragma once
// Floating-point values as the program writes them for people and for its own files: the
// shortest decimal text that reads back as the same value, with the user's decimal separator
// (LocaleFormat.h). Thread-safe.
#include <string>

namespace OrvoStore {

std::string FormatFloatShortest(double AValue);

} // namespace OrvoStore
