/*
 * Keeps a mutex-guarded cache of the user's separators, read from the Platform locale queries. The
 * format and parse functions take the separator explicitly, and only their convenience overloads
 * consult the cache, each getting a copy of it.
 */
#include "Utils/LocaleFormat.h"

#include "Platform/LocaleInfo.h"
#include "Base/Exceptions.h"
#include "Base/TextUtils.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>

namespace OrvoStore {

namespace {

std::mutex gCacheLock;
// Empty until the first UserLocaleFormat or ReloadUserLocaleFormat call.
std::optional<TLocaleFormat> gCache;

TLocaleFormat ReadUserFormat()
{
    return LocaleFormatFor(Platform::LocaleNameFor("LC_NUMERIC"), Platform::LocaleNameFor("LC_TIME"));
}


} // namespace

TLocaleFormat LocaleFormatFor(const std::string& numericLocale, const std::string& timeLocale)
{
    TLocaleFormat format;
    // When the platform gives no separator, the default "." stays; the same holds for "/" below.
    if (auto radix = Platform::LocaleDecimalSeparator(numericLocale))
        format.DecimalSeparator = *radix;
    if (auto pattern = Platform::LocaleDatePattern(timeLocale))
        format.DateSeparator = DateSeparatorFromPattern(*pattern);
    return format;
}

std::string DateSeparatorFromPattern(const std::string& pattern)
{
    // With "%d.%m.%Y", the first "%" skips its modifiers and the loop's own increment skips the
    // "d", so "." is returned. With "%Y-%m-%d" the result is "-". With "%d %B %Y", spaces and
    // letters are skipped, so the result is "/".
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%') {
            ++i;
            // Skip the E and O modifiers and flags of glibc conversions.
            while (i < pattern.size() && (pattern[i] == 'E' || pattern[i] == 'O' || pattern[i] == '-' ||
                                          pattern[i] == '_' || pattern[i] == '0' || pattern[i] == '^' ||
                                          pattern[i] == '#'))
                ++i;
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ')
            continue;
        // One whole UTF-8 character.
        std::size_t len = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so a multi-byte separator is
        // returned whole.
        while (i + len < pattern.size() && (static_cast<unsigned char>(pattern[i + len]) & 0xC0) == 0x80)
            ++len;
        return pattern.substr(i, len);
    }
    return "/";
}

TLocaleFormat UserLocaleFormat()
{
    std::lock_guard<std::mutex> lock(gCacheLock);
    if (!gCache)
        gCache = ReadUserFormat();
    return *gCache;
}

void ReloadUserLocaleFormat()
{
    // The locale is queried outside the lock so readers are not held up; the lock covers only the
    // assignment.
    TLocaleFormat fresh = ReadUserFormat();
    std::lock_guard<std::mutex> lock(gCacheLock);
    gCache = fresh;
}

std::string FormatFixed(double value, int decimals, const std::string& decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (decimals < 0)
        decimals = 0;
    char buffer[512];
    // Fixed format without a precision gives the shortest decimal that round-trips, in plain
    // notation. The largest double needs about 309 digits, which fits the buffer. Only the
    // magnitude is formatted; the sign is added at the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    const std::string shortest(buffer, result.ptr);
    const std::size_t dot = shortest.find('.');
    std::string whole = dot == std::string::npos ? shortest : shortest.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : shortest.substr(dot + 1);

    std::string digits;
    if (fraction.size() > static_cast<std::size_t>(decimals)) {
        // Only the first dropped digit decides the rounding. For 1.25 with 1 decimal, fraction
        // "25" is cut to "2", the dropped "5" rounds up, and the digits become "13", giving "1.3".
        const bool roundUp = fraction[decimals] >= '5';
        fraction.resize(decimals);
        digits = whole + fraction;
        if (roundUp) {
            // The carry runs leftwards through 9s. For 9.96 with 1 decimal, the digits "99" become
            // "00" and then get a leading "1", giving "100", which splits into "10.0".
            std::size_t k = digits.size();
            while (k > 0) {
                --k;
                if (digits[k] == '9') {
                    digits[k] = '0';
                } else {
                    ++digits[k];
                    break;
                }
                if (k == 0) {
                    digits.insert(digits.begin(), '1');
                    break;
                }
            }
        }
    } else {
        fraction.append(decimals - fraction.size(), '0');
        digits = whole + fraction;
    }
    // The whole part is every digit except the last `decimals`, which may have grown by one from
    // the carry.
    std::string text = digits.substr(0, digits.size() - decimals);
    if (decimals > 0)
        text += decimalSeparator + digits.substr(digits.size() - decimals);
    // A negative value that rounds to all zeros loses its sign: -0.004 with 2 decimals gives
    // "0.00", and -0.0 gives "0".
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !isZero)
        text.insert(text.begin(), '-');
    return text;
}

std::string FormatFloat(double value, int decimals)
{
    return FormatFixed(value, decimals, UserLocaleFormat().DecimalSeparator);
}

// Rebuilds the text as a C-locale string for from_chars, such as "1,5e3" becoming "1.5e3" with
// separator ",". A leading "+" is dropped from the rebuilt text, and `value` is left untouched on
// failure.
bool TryParseFloat(const std::string& text, const std::string& decimalSeparator, double& value)
{
    const std::string s = Trim(text);
    std::string normal;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            normal += '-';
        ++i;
    }
    bool anyDigit = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        normal += s[i++];
        anyDigit = true;
    }
    // The separator may be several bytes long. A "." in the text fails when the separator is ","
    // because the check for trailing characters rejects it.
    if (!decimalSeparator.empty() && s.compare(i, decimalSeparator.size(), decimalSeparator) == 0) {
        i += decimalSeparator.size();
        normal += '.';
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            normal += s[i++];
            anyDigit = true;
        }
    }
    // A sign or separator with no digits, such as "-" or ",", is rejected here.
    if (!anyDigit)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            normal += s[i++];
        bool exponentDigit = false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            normal += s[i++];
            exponentDigit = true;
        }
        if (!exponentDigit)
            return false;
    }
    if (i != s.size())
        return false;
    double parsed = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), parsed);
    // An overflowing exponent such as "1e999" fails, through the error code or the finiteness
    // test.
    if (result.ec != std::errc() || result.ptr != normal.data() + normal.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

double ParseFloat(const std::string& text, const std::string& decimalSeparator)
{
    double value = 0;
    if (!TryParseFloat(text, decimalSeparator, value))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

double ParseFloat(const std::string& text)
{
    return ParseFloat(text, UserLocaleFormat().DecimalSeparator);
}

std::string FormatDate(TDateTime value, const TLocaleFormat& format)
{
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    DecodeDate(value, y, m, d);
    char buffer[64];
    // Day and month are padded to two digits and the year to four.
    std::snprintf(buffer, sizeof buffer, "%02u%s%02u%s%04d", d, format.DateSeparator.c_str(), m,
                  format.DateSeparator.c_str(), y);
    return buffer;
}

std::string FormatDate(TDateTime value)
{
    return FormatDate(value, UserLocaleFormat());
}

} // namespace OrvoStore
