#pragma once
// Sizes and durations as the user sees them (decimal separator of the user's locale, Italian
// unit words). Pure functions, thread-safe.
#include <cstdint>
#include <string>

namespace OrvoStore {

// bytes / 1,048,576 and bytes / 1,024, rounded half away from zero to 2 decimals.
double BytesToMB(std::int64_t bytes);
double BytesToKB(std::int64_t bytes);
// megabytes x 1,048,576, rounded to the nearest integer.
std::int64_t MBToBytes(double megabytes);
// "12,3 MB" (one decimal) and "512 kB" (no decimals).
std::string FormatMB(std::int64_t bytes);
std::string FormatKB(std::int64_t bytes);
// FormatMB, followed by " (<bytes> byte)" when withBytes is set.
std::string FormatSize(bool withBytes, std::int64_t bytes);
// seconds / 60 with two decimals followed by "'".
std::string FormatMinutes(std::int64_t seconds);
// "59 sec." below a minute; otherwise the first two non-zero units from years down to minutes,
// such as "1 ora 2 min." or "1 anno 1 giorno". Seconds never appear from the first minute on.
// The unit words are interface texts, in the language in force.
std::string FormatDuration(std::int64_t seconds);
// Progress step for a size: 1 below 10 MB, 2 below 20 MB, 5 below 50 MB, 10 below 100 MB, else 20.
int StepForSize(std::int64_t bytes);

} // namespace OrvoStore
