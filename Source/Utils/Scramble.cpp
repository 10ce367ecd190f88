#include "Utils/Scramble.h"

#include "Utils/Convert.h"
#include "Base/Exceptions.h"
#include "Utils/IOStream.h"
#include "Base/TextEncoding.h"
#include "Utils/XmlText.h"

namespace OrvoStore {

namespace {

constexpr std::size_t kMaxTwoDigitLength = 99;
constexpr char16_t kLongLengthMark = u'#';

// Each code unit XOR its 1-based position, kept to 16 bits.
void XorWithPositions(std::u16string& units)
{
    for (std::size_t k = 1; k <= units.size(); ++k)
        units[k - 1] = static_cast<char16_t>(units[k - 1] ^ static_cast<char16_t>(k & 0xFFFF));
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

[[noreturn]] void BadLength(const std::string& field)
{
    throw EConvertError("scrambled value with a bad length field '" + field + "'");
}

} // namespace

std::string ScrambleText(const std::string& value)
{
    const std::u16string v = Utf8ToUtf16(value);
    std::string lengthField;
    if (v.size() <= kMaxTwoDigitLength) {
        lengthField = std::to_string(v.size());
        if (lengthField.size() < 2)
            lengthField.insert(lengthField.begin(), '0');
    } else {
        lengthField = "#" + std::to_string(v.size()) + "#";
    }
    const std::u16string t = Ascii(lengthField) + v;
    const std::size_t m = t.size();
    std::u16string u = t;
    for (std::size_t k = m; k >= 1; --k)
        u += static_cast<char16_t>(t[k - 1] ^ static_cast<char16_t>(k & 0xFFFF));
    XorWithPositions(u);

    auto io = TIOStream::NewMemoryStream();
    io->WriteString(Utf16ToUtf8(u));
    return StreamToHex(static_cast<TMemoryStream&>(io->GetStream()));
}

std::string UnscrambleText(const std::string& scrambled)
{
    std::unique_ptr<TMemoryStream> stream = HexToStream(scrambled);
    if (!stream)
        throw EConvertError("scrambled value with bad hexadecimal text");
    TIOStream io(*stream);
    std::u16string u = Utf8ToUtf16(io.ReadString());
    XorWithPositions(u);

    std::size_t valueStart = 2;
    std::int64_t n = 0;
    if (!u.empty() && u[0] == kLongLengthMark) {
        const std::size_t close = u.find(kLongLengthMark, 1);
        if (close == std::u16string::npos || close == 1 || close > 11)
            BadLength(Utf16ToUtf8(u.substr(0, 12)));
        std::string digits;
        for (std::size_t i = 1; i < close; ++i) {
            if (u[i] < u'0' || u[i] > u'9')
                BadLength(Utf16ToUtf8(u.substr(0, close + 1)));
            digits += static_cast<char>(u[i]);
        }
        n = StrToInt64(digits);
        valueStart = close + 1;
    } else {
        std::u16string field = u.substr(0, 2);
        field.resize(2, u'0');
        const std::string text = Utf16ToUtf8(field);
        std::int32_t twoDigits = 0;
        if (!TryStrToInt(text, twoDigits))
            BadLength(text);
        n = twoDigits;
    }
    if (n < 0 || valueStart + static_cast<std::size_t>(n) > u.size())
        BadLength(std::to_string(n));
    return Utf16ToUtf8(u.substr(valueStart, static_cast<std::size_t>(n)));
}

} // namespace OrvoStore
