/*
 * Parses decimal integers through std::from_chars with a guarded leading '+', and booleans by
 * trying an integer, then a decimal number, then the words True or False. The throwing forms wrap
 * the Try forms and quote the text in EConvertError.
 */
#include "Utils/Convert.h"

#include "Base/Exceptions.h"
#include "Utils/LocaleFormat.h"

#include <charconv>

namespace OrvoStore {

namespace {

template <typename T> bool ParseDecimal(const std::string& text, T& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes "-" but not "+"; a lone sign or a sign before a sign is refused.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-')
            return false;
    }
    if (begin == end)
        return false;
    T parsed{};
    const auto result = std::from_chars(begin, end, parsed, 10);
    // Out-of-range text (2147483648 for int32) sets an error code, and trailing text such as "12 "
    // leaves ptr short of end; both are refused, and value stays untouched.
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}

bool EqualsIgnoringAsciiCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    // Both texts must end together, so "Tru" or "Truex" never equal "True".
    return i == a.size() && b[i] == '\0';
}

} // namespace

bool TryStrToInt(const std::string& text, std::int32_t& value) { return ParseDecimal(text, value); }
bool TryStrToInt64(const std::string& text, std::int64_t& value) { return ParseDecimal(text, value); }

std::int32_t StrToInt(const std::string& text)
{
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

std::int64_t StrToInt64(const std::string& text)
{
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

bool TryStrToBool(const std::string& text, bool& value)
{
    std::int64_t number = 0;
    // Integers come first, so "-1" (as BoolToStr writes true) and "0" never reach the
    // locale-dependent float parse.
    if (TryStrToInt64(text, number)) {
        value = number != 0;
        return true;
    }
    double real = 0;
    if (TryParseFloat(text, UserLocaleFormat().DecimalSeparator, real)) {
        value = real != 0;
        return true;
    }
    if (EqualsIgnoringAsciiCase(text, "True")) {
        value = true;
        return true;
    }
    if (EqualsIgnoringAsciiCase(text, "False")) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(const std::string& text)
{
    bool value = false;
    if (!TryStrToBool(text, value))
        throw EConvertError("'" + text + "' is not a valid boolean value");
    return value;
}

} // namespace OrvoStore
