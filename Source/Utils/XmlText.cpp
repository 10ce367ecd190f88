#include "Utils/XmlText.h"

#include "Platform/AtomicFile.h"
#include "Platform/FileStream.h"

#include "Utils/Convert.h"
#include "Utils/LocaleFormat.h"
#include "Base/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace OrvoStore {

namespace {

// 1-based access to the text; '\0' outside it.
char At(const std::string& text, long long position)
{
    return position >= 1 && position <= static_cast<long long>(text.size()) ? text[position - 1] : '\0';
}

// 1-based position of the first `needle` at or after `from`, 0 when there is none.
int PosFrom(const std::string& needle, const std::string& text, long long from)
{
    if (from < 1)
        from = 1;
    if (from > static_cast<long long>(text.size()))
        return 0;
    const std::size_t found = text.find(needle, static_cast<std::size_t>(from - 1));
    return found == std::string::npos ? 0 : static_cast<int>(found + 1);
}

int PosFrom(char needle, const std::string& text, long long from)
{
    if (from < 1)
        from = 1;
    if (from > static_cast<long long>(text.size()))
        return 0;
    const std::size_t found = text.find(needle, static_cast<std::size_t>(from - 1));
    return found == std::string::npos ? 0 : static_cast<int>(found + 1);
}

[[noreturn]] void ElementError(long long number, const std::string& name)
{
    throw EXmlFormatError("Errore: Carattere " + std::to_string(number) + ". L'elemento XML \"" + name +
                          "\" non \xC3\xA8 ben formato!");
}

[[noreturn]] void AttributeError(long long number, const std::string& name)
{
    throw EXmlFormatError("Errore: Carattere " + std::to_string(number) + ". L'attributo XML \"" + name +
                          "\" non \xC3\xA8 ben formato!");
}

// The attribute search; answers the position of the closing quote, or 0 when not found.
int FindAttributeEnd(const std::string& name, const std::string& text, int start, int limit, std::string& value)
{
    value.clear();
    const long long L = static_cast<long long>(name.size());
    if (limit < start + L || start < 1)
        return 0;

    long long s = start;
    long long counted = start; // quotes are counted over (start, counted - 1)
    int doubleQuotes = 0;
    int singleQuotes = 0;
    bool found = false;
    while (s != 0 && s <= limit) {
        const int space = PosFrom(' ', text, s);
        if (space == 0) {
            s = 0;
            break;
        }
        s = space + 1;
        for (; counted <= space; ++counted) {
            const char c = At(text, counted);
            doubleQuotes += c == '"';
            singleQuotes += c == '\'';
        }
        const char after = At(text, s + L);
        if (text.compare(static_cast<std::size_t>(s - 1), name.size(), name) == 0 && doubleQuotes % 2 == 0 &&
            singleQuotes % 2 == 0 && (after == ' ' || after == '=')) {
            found = true;
            break;
        }
    }
    if (!found || s > limit)
        return 0;

    long long i = s + L;
    while (At(text, i) == ' ')
        ++i;
    if (At(text, i) != '=')
        AttributeError(i - 1, name);
    ++i;
    while (At(text, i) == ' ')
        ++i;
    const char quote = At(text, i);
    if (quote != '"' && quote != '\'')
        AttributeError(i - 1, name);
    const long long Q = i;
    if (Q > limit)
        AttributeError(s, name);
    long long K = Q + 1;
    while (K <= static_cast<long long>(text.size()) && text[K - 1] != '"' && text[K - 1] != '\'')
        ++K;
    if (K > limit || At(text, K) != quote)
        AttributeError(Q, name);
    value = XmlDecode(text.substr(static_cast<std::size_t>(Q), static_cast<std::size_t>(K - Q - 1)));
    return static_cast<int>(K);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    ReplaceText(text, from, to);
}

} // namespace

// ---- Building text ----

std::string XmlEncode(const std::string& text)
{
    std::string out = text;
    ReplaceAll(out, "&", "&amp;");
    ReplaceAll(out, "<", "&lt;");
    ReplaceAll(out, ">", "&gt;");
    ReplaceAll(out, "\"", "&quot;");
    ReplaceAll(out, "'", "&apos;");
    return out;
}

std::string XmlDecode(const std::string& text)
{
    std::string out = text;
    ReplaceAll(out, "&apos;", "'");
    ReplaceAll(out, "&quot;", "\"");
    ReplaceAll(out, "&gt;", ">");
    ReplaceAll(out, "&lt;", "<");
    ReplaceAll(out, "&amp;", "&");
    return out;
}

void XmlAddText(std::string& xml, const std::string& text) { xml += text; }

void XmlAddAttribute(std::string& xml, const std::string& name, const std::string& value)
{
    xml += name;
    xml += "=\"";
    xml += XmlEncode(value);
    xml += "\" ";
}

// ---- Scanning text ----

bool XmlFindElement(const std::string& name, const std::string& text, int start, int limit, TXmlElement& element)
{
    element = TXmlElement{};
    const long long L = static_cast<long long>(name.size());
    if (limit < start + L || start < 1)
        return false;

    // The next "<" followed by the name and a space, "/" or ">".
    long long p = start;
    while (p != 0 && p <= limit) {
        p = PosFrom('<', text, p);
        if (p == 0)
            break;
        const char after = At(text, p + L + 1);
        if (text.compare(static_cast<std::size_t>(p), name.size(), name) == 0 &&
            (after == ' ' || after == '/' || after == '>'))
            break;
        ++p;
    }
    if (p > limit)
        p = 0;
    if (p == 0)
        return false;

    const long long A = p + L + 1;
    const long long G = PosFrom('>', text, A);
    if (A > limit || G > limit)
        ElementError(limit, name);
    if (G == 0)
        ElementError(A + 1, name);
    for (long long x = A; x < G; ++x)
        if (At(text, x) == '<')
            ElementError(x, name);

    long long T = 0;
    long long E = 0;
    long long attrEnd = 0;
    if (At(text, G - 1) == '/') {
        T = G;
        E = G;
        attrEnd = G - 2;
    } else {
        attrEnd = G - 1;
        const std::string closing = "</" + name;
        long long c = G;
        while (c != 0 && c <= limit) {
            c = PosFrom(closing, text, c);
            if (c == 0)
                break;
            const char after = At(text, c + L + 2);
            if (after == ' ' || after == '>')
                break;
            c += L + 1;
        }
        if (c == 0 || c > limit)
            ElementError(G, name);
        T = c;
        E = PosFrom('>', text, T);
        if (E == 0)
            ElementError(T + L + 2, name);
    }
    if (E > limit)
        ElementError(limit + L + 2, name);
    for (long long y = T + 1; y < E; ++y)
        if (At(text, y) == '<')
            ElementError(y, name);

    element.ElementStart = static_cast<int>(p);
    element.ElementEnd = static_cast<int>(E);
    element.AttrStart = static_cast<int>(A);
    element.AttrEnd = static_cast<int>(attrEnd);
    element.ContentStart = static_cast<int>(G + 1);
    element.ContentEnd = static_cast<int>(T - 1);
    if (element.AttrStart >= element.AttrEnd)
        element.AttrStart = element.AttrEnd = 0;
    if (element.ContentStart > element.ContentEnd)
        element.ContentStart = element.ContentEnd = 0;
    return true;
}

bool XmlFindAttribute(const std::string& name, const std::string& text, int start, int limit, std::string& value)
{
    return FindAttributeEnd(name, text, start, limit, value) != 0;
}

bool XmlFindAttribute(const std::string& name, const std::string& text, int start, int limit, int& cursor,
                      std::string& value)
{
    int closingQuote = 0;
    if (cursor >= 0)
        closingQuote = FindAttributeEnd(name, text, cursor, limit, value);
    if (closingQuote == 0)
        closingQuote = FindAttributeEnd(name, text, start, limit, value);
    if (closingQuote == 0)
        return false;
    cursor = std::min(closingQuote + 1, limit);
    return true;
}

namespace {

// The typed readers: the converted value of the attribute, or the default when it is absent.
// The forms without a cursor use "no cursor" (-1), which searches from start only.
template <typename T, typename Convert>
T ReadAttribute(const std::string& name, const std::string& text, const T& defaultValue, int start, int limit,
                int& cursor, Convert convert)
{
    std::string value;
    return XmlFindAttribute(name, text, start, limit, cursor, value) ? convert(value) : defaultValue;
}

std::string AsIs(const std::string& value) { return value; }

} // namespace

std::string XmlReadString(const std::string& name, const std::string& text, const std::string& defaultValue,
                          int start, int limit, int& cursor)
{
    return ReadAttribute(name, text, defaultValue, start, limit, cursor, AsIs);
}

std::int32_t XmlReadInteger(const std::string& name, const std::string& text, std::int32_t defaultValue,
                            int start, int limit, int& cursor)
{
    return ReadAttribute(name, text, defaultValue, start, limit, cursor, StrToInt);
}

std::int64_t XmlReadInt64(const std::string& name, const std::string& text, std::int64_t defaultValue,
                          int start, int limit, int& cursor)
{
    return ReadAttribute(name, text, defaultValue, start, limit, cursor, StrToInt64);
}

double XmlReadFloat(const std::string& name, const std::string& text, double defaultValue, int start, int limit,
                    int& cursor)
{
    return ReadAttribute(name, text, defaultValue, start, limit, cursor,
                         [](const std::string& value) { return ParseFloat(value); });
}

bool XmlReadBoolean(const std::string& name, const std::string& text, bool defaultValue, int start, int limit,
                    int& cursor)
{
    return ReadAttribute(name, text, defaultValue, start, limit, cursor, StrToBool);
}

std::string XmlReadString(const std::string& name, const std::string& text, const std::string& defaultValue,
                          int start, int limit)
{
    int noCursor = -1;
    return XmlReadString(name, text, defaultValue, start, limit, noCursor);
}

std::int32_t XmlReadInteger(const std::string& name, const std::string& text, std::int32_t defaultValue,
                            int start, int limit)
{
    int noCursor = -1;
    return XmlReadInteger(name, text, defaultValue, start, limit, noCursor);
}

std::int64_t XmlReadInt64(const std::string& name, const std::string& text, std::int64_t defaultValue,
                          int start, int limit)
{
    int noCursor = -1;
    return XmlReadInt64(name, text, defaultValue, start, limit, noCursor);
}

double XmlReadFloat(const std::string& name, const std::string& text, double defaultValue, int start, int limit)
{
    int noCursor = -1;
    return XmlReadFloat(name, text, defaultValue, start, limit, noCursor);
}

bool XmlReadBoolean(const std::string& name, const std::string& text, bool defaultValue, int start, int limit)
{
    int noCursor = -1;
    return XmlReadBoolean(name, text, defaultValue, start, limit, noCursor);
}

// ---- Files ----

void XmlLoadFromFile(const std::string& fileName, std::string& text)
{
    text.clear();
    Platform::TFileStream file(fileName, TFileMode::fmOpenRead);
    std::string bytes;
    char buffer[65536];
    while (const std::size_t n = file.Read(buffer, sizeof buffer))
        bytes.append(buffer, n);

    std::string decoded;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        decoded = bytes.substr(3);
    else if (bytes.compare(0, 2, "\xFF\xFE") == 0)
        decoded = Utf16BytesToUtf8(std::string_view(bytes).substr(2), false);
    else if (bytes.compare(0, 2, "\xFE\xFF") == 0)
        decoded = Utf16BytesToUtf8(std::string_view(bytes).substr(2), true);
    else
        decoded = Cp1252ToUtf8(bytes);

    text = ToCRLF(decoded);
    // After ToCRLF every line break is CR LF; a last line without one gets it.
    if (!text.empty() && !text.ends_with("\r\n"))
        text += "\r\n";
}

bool XmlSaveToFile(const std::string& fileName, const std::string& text, bool ownerOnly)
{
    const fs::path target(fileName);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    if (target.filename().empty() || !fs::is_directory(folder, ec))
        return false;

    // Created owner-only from the start when asked, so a secret is never readable by others;
    // otherwise the replaced file's permissions are kept.
    const mode_t mode = ownerOnly ? 0600 : Platform::ExistingFileMode(fileName, Platform::DefaultFileMode());
    Platform::ReplaceFileAtomically(fileName, "\xEF\xBB\xBF" + text + "\r\n", mode);
    return true;
}

// ---- Other text helpers ----

std::string StreamToHex(TMemoryStream& stream)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto& bytes = stream.Bytes();
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    stream.SetPosition(stream.Size());
    return hex;
}

std::unique_ptr<TMemoryStream> HexToStream(const std::string& text)
{
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int hi = nibble(text[2 * i]);
        const int lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return nullptr;
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return std::make_unique<TMemoryStream>(std::move(bytes));
}

std::vector<std::string> SplitText(const std::string& text, const std::string& separator)
{
    std::vector<std::string> items;
    if (text.empty())
        return items;
    if (separator.empty()) {
        items.push_back(text);
        return items;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t found = text.find(separator, from);
        if (found == std::string::npos) {
            if (from < text.size())
                items.push_back(text.substr(from));
            break;
        }
        items.push_back(text.substr(from, found - from));
        from = found + separator.size();
    }
    return items;
}

void ReplaceText(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

std::string ReplaceChar(const std::string& text, char from, char to)
{
    std::string out = text;
    if (from != to)
        std::replace(out.begin(), out.end(), from, to);
    return out;
}

bool SafeStrToBool(const std::string& text)
{
    bool value = false;
    return TryStrToBool(text, value) && value;
}

std::int64_t SafeStrToInt64(const std::string& text)
{
    std::int64_t value = 0;
    return TryStrToInt64(text, value) ? value : 0;
}

std::string ToCRLF(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace OrvoStore
