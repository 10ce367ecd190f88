/*
 * Turns byte counts into rounded megabyte and kilobyte figures and texts, durations into at most
 * two units of user-interface words, and sizes into a step value. Rounding goes through
 * FormatFixed, so decimals round as their printed form does.
 */
#include "Utils/Formatting.h"

#include "Base/UiText.h"

#include "Utils/LocaleFormat.h"

#include <charconv>
#include <cmath>

namespace OrvoStore {

namespace {

constexpr double kMB = 1048576.0;
constexpr double kKB = 1024.0;

// Half away from zero on the shortest decimal form, so 0.125 gives 0.13.
double RoundTo(double value, int decimals)
{
    // The value is printed with a "." separator so that from_chars, which reads only that form,
    // can parse it back.
    const std::string text = FormatFixed(value, decimals, ".");
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

struct TDurationUnit {
    std::int64_t Seconds;
    const char* Singular;
    const char* Plural;
};

// User-interface words (translated where shown); largest unit first.
constexpr TDurationUnit kDurationUnits[] = {
    {31536000, TrNoop("Duration", "anno"), TrNoop("Duration", "anni")},
    {2678400, TrNoop("Duration", "mese"), TrNoop("Duration", "mesi")},
    {86400, TrNoop("Duration", "giorno"), TrNoop("Duration", "giorni")},
    {3600, TrNoop("Duration", "ora"), TrNoop("Duration", "ore")},
    {60, TrNoop("Duration", "min."), TrNoop("Duration", "min.")},
};
constexpr const char* kSecondsWord = TrNoop("Duration", "sec.");

} // namespace

// 1,572,864 bytes is 1.5 MB; 1,000,000 bytes is 0.953674... and rounds to 0.95.
double BytesToMB(std::int64_t bytes) { return RoundTo(static_cast<double>(bytes) / kMB, 2); }
double BytesToKB(std::int64_t bytes) { return RoundTo(static_cast<double>(bytes) / kKB, 2); }

std::int64_t MBToBytes(double megabytes) { return std::llround(megabytes * kMB); }

std::string FormatMB(std::int64_t bytes) { return FormatFloat(BytesToMB(bytes), 1) + " MB"; }
std::string FormatKB(std::int64_t bytes) { return FormatFloat(BytesToKB(bytes), 0) + " kB"; }

std::string FormatSize(bool withBytes, std::int64_t bytes)
{
    std::string text = FormatMB(bytes);
    if (withBytes)
        text += " (" + std::to_string(bytes) + " byte)";
    return text;
}

std::string FormatMinutes(std::int64_t seconds)
{
    return FormatFloat(static_cast<double>(seconds) / 60.0, 2) + "'";
}

std::string FormatDuration(std::int64_t seconds)
{
    // Anything under a minute, zero and negatives included, is shown in seconds alone.
    if (seconds < 60)
        return std::to_string(seconds) + " " + Tr("Duration", kSecondsWord);
    std::string text;
    int written = 0;
    std::int64_t remaining = seconds;
    // Units whose quotient is zero are skipped without counting, and after two written units the
    // rest is dropped: 3725 s gives 1 ora 2 min., and 86,460 s gives 1 giorno 1 min.
    for (const TDurationUnit& unit : kDurationUnits) {
        const std::int64_t quotient = remaining / unit.Seconds;
        if (quotient == 0)
            continue;
        if (written > 0)
            text += ' ';
        text += std::to_string(quotient) + " " + Tr("Duration", quotient == 1 ? unit.Singular : unit.Plural);
        remaining %= unit.Seconds;
        if (++written == 2)
            break;
    }
    return text;
}

int StepForSize(std::int64_t bytes)
{
    // The limits are 10, 20, 50 and 100 MB by MBToBytes, each exclusive: exactly 10 MB answers 2.
    if (bytes < MBToBytes(10))
        return 1;
    if (bytes < MBToBytes(20))
        return 2;
    if (bytes < MBToBytes(50))
        return 5;
    if (bytes < MBToBytes(100))
        return 10;
    return 20;
}

} // namespace OrvoStore
