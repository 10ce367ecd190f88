/*
 * Pure string helpers for paths, registry keys, quoting, file names, padding, GUID texts, 8-bit
 * decoding and case folding. The path and key helpers look only at the first or last byte, so they
 * work on UTF-8 without decoding it. Padding decodes to code points, so its counts are characters.
 * Case-insensitive comparison, equality and search all go through MapCase, which rewrites one- and
 * two-byte UTF-8 sequences in place with UpperCaseOf or LowerCaseOf, so byte lengths and offsets
 * stay the same. No function keeps state between calls except the per-thread random generator
 * behind NewGUIDString.
 */
#include "Base/TextUtils.h"

#include "Base/Exceptions.h"
#include "Base/TextEncoding.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace OrvoStore {

namespace {

// Tests emptiness first because back() on an empty string is undefined.
bool EndsWith(const std::string& text, char c) { return !text.empty() && text.back() == c; }

// Replaces each occurrence of one byte with a whole string. A `to` of several bytes makes the
// result longer than the reserved size, which only costs a reallocation.
std::string ReplaceEvery(const std::string& text, char from, const std::string& to)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

} // namespace

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    // An empty path stays empty rather than becoming the root "/".
    return path.empty() || EndsWith(path, '/') ? path : path + "/";
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    // Removes one separator only: "a//" gives "a/".
    return EndsWith(path, '/') ? path.substr(0, path.size() - 1) : path;
}

std::string IncludeTrailingBackslash(const std::string& key)
{
    // As with paths, an empty key stays empty instead of becoming "\".
    return key.empty() || EndsWith(key, '\\') ? key : key + "\\";
}

std::string ExcludeTrailingBackslash(const std::string& key)
{
    return EndsWith(key, '\\') ? key.substr(0, key.size() - 1) : key;
}

std::string StripTrailingSlashes(const std::string& text)
{
    std::size_t end = text.size();
    // Stops at 0, so "///" becomes "", whereas WithoutTrailingSlashes keeps "/".
    while (end > 0 && text[end - 1] == '/')
        --end;
    return text.substr(0, end);
}

std::string WithoutTrailingSlashes(const std::string& path)
{
    std::size_t end = path.size();
    // Stops at 1, so a path made only of slashes keeps its first one: "///" gives "/" and "a//"
    // gives "a".
    while (end > 1 && path[end - 1] == '/')
        --end;
    return path.substr(0, end);
}

std::string WithOneTrailingSlash(const std::string& path)
{
    std::string out = WithoutTrailingSlashes(path);
    // After the collapse the text ends in "/" only when it is the root itself, so this appends one
    // to every other non-empty name: "a//" gives "a/".
    if (!out.empty() && out.back() != '/')
        out += '/';
    return out;
}

std::string Trim(const std::string& text)
{
    // Blanks are the control characters and the space, as a trim of the platform removes them.
    std::size_t b = 0;
    std::size_t e = text.size();
    // Compares as unsigned, so UTF-8 bytes (0x80 and above) are never taken for blanks. A text
    // made only of blanks gives "" because b meets e.
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

std::string EnsureLeadingSlash(const std::string& text)
{
    // Trims first, so " a" gives "/a" and an all-blank text gives "" without a slash.
    std::string trimmed = Trim(text);
    if (!trimmed.empty() && trimmed.front() != '/')
        trimmed.insert(trimmed.begin(), '/');
    return trimmed;
}

std::string StripLeadingBackslash(const std::string& key)
{
    // Removes at most one: "\\a" keeps one leading backslash.
    return !key.empty() && key.front() == '\\' ? key.substr(1) : key;
}

std::string QuotePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::string out = path;
    // "a" becomes "\"a\"", and "\"a" gets only the closing mark.
    if (out.front() != '"')
        out.insert(out.begin(), '"');
    // The size test treats a lone quotation mark as the opening one only, so "\"" becomes "\"\""
    // instead of staying one character.
    if (out.size() == 1 || out.back() != '"')
        out += '"';
    return out;
}

std::string SlashesToBackslashes(const std::string& text) { return ReplaceEvery(text, '/', "\\"); }
std::string BackslashesToSlashes(const std::string& text) { return ReplaceEvery(text, '\\', "/"); }

std::string MakeValidFileName(const std::string& text, const std::string& replacement)
{
    // Each pass works on the output of the previous one, so a replacement containing a character
    // listed later is itself replaced.
    static constexpr const char kInvalid[] = " \\/:*+?\"><|#%{}^[]`";
    std::string out = text;
    for (const char* c = kInvalid; *c; ++c)
        out = ReplaceEvery(out, *c, replacement);
    return out;
}

std::string PadRightTo(const std::string& text, std::size_t n, char32_t ch)
{
    std::u32string cps = Utf8ToCodePoints(text);
    // resize both cuts and fills: "abc" to 5 with '.' gives "abc..", and "abc" to 2 gives "ab".
    cps.resize(n, ch);
    return CodePointsToUtf8(cps);
}

std::string PadLeftTo(const std::string& text, std::size_t n, char32_t ch)
{
    std::u32string cps = Utf8ToCodePoints(text);
    // A longer or equal text keeps its last n code points: "12345" to 3 gives "345". A shorter one
    // is filled on the left: "7" to 3 with '0' gives "007".
    if (cps.size() >= n)
        return CodePointsToUtf8(cps.substr(cps.size() - n));
    return CodePointsToUtf8(std::u32string(n - cps.size(), ch) + cps);
}

std::string StripBraces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '{' && c != '}')
            out += c;
    return out;
}

std::string NewGUIDString()
{
    // Each thread has its own generator, seeded once from eight random_device words, so threads
    // never share generator state and need no lock.
    static thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    unsigned char bytes[16];
    // Two 64-bit draws fill the 16 bytes. memcpy stores each draw in host byte order, which does
    // not matter because every bit is random.
    for (int i = 0; i < 16; i += 8) {
        const std::uint64_t r = generator();
        std::memcpy(bytes + i, &r, 8);
    }
    // Only the version nibble and the two variant bits are forced, leaving 122 random bits.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    // Holds 38 characters (32 hex digits, 4 dashes, 2 braces) plus the terminating zero.
    char text[39];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string MultiByteToText(const char* bytes, int codePage, int length)
{
    // A null pointer gives "" before any length is read.
    if (!bytes)
        return {};
    // A negative length means the text runs to its terminating zero byte.
    const std::string_view input(bytes, length < 0 ? std::strlen(bytes) : static_cast<std::size_t>(length));
    switch (codePage) {
    case CP_UTF8:
        // Decoding to code points and encoding again is what replaces invalid sequences with
        // U+FFFD.
        return CodePointsToUtf8(Utf8ToCodePoints(input));
    case CP_WINDOWS_1252:
        return Cp1252ToUtf8(input);
    case CP_LATIN1: {
        std::string out;
        // Each Latin-1 byte equals its code point, so 0xE9 becomes U+00E9, two bytes in UTF-8.
        for (char c : input)
            AppendUtf8(out, static_cast<unsigned char>(c));
        return out;
    }
    case CP_US_ASCII: {
        std::string out(input);
        for (char& c : out)
            if (static_cast<unsigned char>(c) > 127)
                c = '?';
        return out;
    }
    default:
        // Any other code page raises, and the message carries its number.
        throw EConvertError("code page " + std::to_string(codePage) + " is not supported");
    }
}

char32_t UpperCaseOf(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    // Latin-1 lower-case letters sit 0x20 above their capitals. U+00F7, the division sign, has no
    // case and is excluded.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    // The capital of U+00FF lies in Latin Extended-A at U+0178, which is still two UTF-8 bytes.
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // These are the pairs whose capital is even: U+0101 is odd, so it maps to U+0100. U+0130,
        // U+0131, U+0138, U+0149 and U+017F fall in neither range and stay as they are.
        const bool evenUpper = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
        // These are the pairs whose capital is odd: U+013A maps to U+0139.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && (c & 1))
            return c - 1;
        if (oddUpper && !(c & 1))
            return c - 1;
        return c;
    }
    // Greek lower-case letters map to capitals 0x20 below. Final sigma is excluded because U+03A2
    // holds no capital, so it maps to U+03A3 just below.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 0x20;
    if (c == 0x3C2)
        return 0x3A3;
    if (c == 0x3AC)
        return 0x386;
    // Accented epsilon, eta and iota, U+03AD to U+03AF, map to U+0388 to U+038A.
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    // Basic Cyrillic lower case sits 0x20 above its capitals, and the U+0450 block sits 0x50 above
    // U+0400.
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

// Mirrors UpperCaseOf on the same ranges. Final sigma has no way back: U+03A3 lowers to U+03C3.
char32_t LowerCaseOf(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    // Tested before the Latin Extended-A block, whose pair rules would leave U+0178 unchanged.
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        const bool evenUpper = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && !(c & 1))
            return c + 1;
        if (oddUpper && (c & 1))
            return c + 1;
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 0x20;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

namespace {

// Maps the case of every letter of UTF-8 text. All mapped letters lie below U+0800 and every
// case pair has the same UTF-8 length, so only one- and two-byte sequences change and byte
// offsets stay valid. Bytes that are not valid UTF-8 (a file name of another encoding) are kept
// unchanged, so two different names never fold to the same text.
std::string MapCase(const std::string& text, char32_t (*map)(char32_t))
{
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto lead = static_cast<unsigned char>(out[i]);
        // ASCII bytes are single-byte sequences and are mapped directly.
        if (lead < 0x80) {
            out[i] = static_cast<char>(map(lead));
        } else if (lead >= 0xC2 && lead <= 0xDF && i + 1 < out.size()
                   && (static_cast<unsigned char>(out[i + 1]) & 0xC0) == 0x80) {
            // Reached only for a lead byte 0xC2 to 0xDF followed by a continuation byte. Three-
            // and four-byte sequences and stray bytes fall through and are copied unchanged.
            const char32_t cp = (static_cast<char32_t>(lead & 0x1F) << 6)
                              | (static_cast<unsigned char>(out[i + 1]) & 0x3F);
            const char32_t mapped = map(cp);
            // For inputs from U+0080 to U+07FF, both maps give results in the same range, so the
            // pair stays two bytes: U+00E9 (C3 A9) upper-cases to U+00C9 (C3 89).
            out[i] = static_cast<char>(0xC0 | (mapped >> 6));
            out[i + 1] = static_cast<char>(0x80 | (mapped & 0x3F));
            // Skips the continuation byte just written.
            ++i;
        }
    }
    return out;
}

} // namespace

std::string TextUpperCase(const std::string& text) { return MapCase(text, UpperCaseOf); }

std::string TextLowerCase(const std::string& text) { return MapCase(text, LowerCaseOf); }

int CompareText(const std::string& a, const std::string& b)
{
    // UTF-8 byte order is code-point order, and std::string compares bytes as unsigned.
    const int order = TextUpperCase(a).compare(TextUpperCase(b));
    // Folds any negative or positive result of compare to -1 or 1.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool SameText(const std::string& a, const std::string& b)
{
    // Case mapping keeps byte length, so texts of different lengths can never match, and the two
    // copies are skipped.
    return a.size() == b.size() && TextUpperCase(a) == TextUpperCase(b);
}

std::size_t TextPos(const std::string& needle, const std::string& text)
{
    // Offsets in the upper-cased text equal those in `text` because mapping keeps every byte
    // length. An empty needle gives 0.
    return TextUpperCase(text).find(TextUpperCase(needle));
}

bool HasControlCharacters(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        // C1 controls U+0080 to U+009F are encoded in UTF-8 as C2 80 to C2 9F.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

} // namespace OrvoStore
