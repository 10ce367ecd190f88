/*
 * Implements TIOStream, which turns typed values into little-endian byte runs on FStream and back.
 * FStream is either a stream the caller owns or the one held in FOwnedStream. Integers go through
 * the WriteLittleEndian/ReadLittleEndian pair, and doubles are bit-cast to 64-bit integers first.
 * Booleans and characters widen to 4-byte integers. Strings are a 4-byte count followed by raw
 * bytes, UTF-8 or code page 1252 as the flags choose, and GUID texts are normalized both on the
 * way out and on the way in.
 */
#include "Utils/IOStream.h"

#include "Utils/LocaleFormat.h"
#include "Base/TextEncoding.h"

#include <bit>
#include <cctype>
#include <cstring>
#include <type_traits>

namespace OrvoStore {

TIOStream::TIOStream(TStream& aStrm) : FStream(&aStrm) {}

// FOwnedStream is declared before FStream, so it is initialized first and FStream receives the
// pointer it already holds.
TIOStream::TIOStream(std::unique_ptr<TStream> owned)
    : FOwnedStream(std::move(owned)), FStream(FOwnedStream.get()) {}

std::unique_ptr<TIOStream> TIOStream::NewMemoryStream()
{
    return std::unique_ptr<TIOStream>(new TIOStream(std::make_unique<TMemoryStream>()));
}

std::unique_ptr<TIOStream> TIOStream::NewFileStream(const std::string& FileName, TFileMode Mode)
{
    return std::unique_ptr<TIOStream>(new TIOStream(std::make_unique<TFileStream>(FileName, Mode)));
}

void TIOStream::DestroyIOStream(std::unique_ptr<TIOStream>& aIOStream)
{
    if (!aIOStream)
        return;
    // Moving into a local makes the TIOStream and any owned stream be freed when the function
    // leaves, even if Flush throws; the caller's pointer is null afterwards.
    std::unique_ptr<TIOStream> doomed = std::move(aIOStream);
    doomed->Flush();
}

// The value goes through its unsigned type so that right shifts are defined for negative numbers.
// For example WriteInteger(0x01020304) emits 04 03 02 01, and -1 emits FF FF FF FF.
template <typename T> void TIOStream::WriteLittleEndian(T value)
{
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    unsigned char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<unsigned char>(bits & 0xFF);
        bits = static_cast<U>(bits >> 8);
    }
    FStream->WriteBuffer(bytes, sizeof bytes);
}

template <typename T> T TIOStream::ReadLittleEndian()
{
    using U = std::make_unsigned_t<T>;
    unsigned char bytes[sizeof(T)];
    FStream->ReadBuffer(bytes, sizeof bytes);
    U bits = 0;
    // The loop runs from the last byte back to the first, so bytes[0] ends up in the lowest 8
    // bits, mirroring WriteLittleEndian.
    for (std::size_t i = sizeof(T); i > 0; --i)
        bits = static_cast<U>((bits << 8) | bytes[i - 1]);
    return static_cast<T>(bits);
}

void TIOStream::WriteCardinal(std::uint32_t value) { WriteLittleEndian(value); }
void TIOStream::WriteInteger(std::int32_t value) { WriteLittleEndian(value); }
void TIOStream::WriteInt64(std::int64_t value) { WriteLittleEndian(value); }
void TIOStream::WriteUInt64(std::uint64_t value) { WriteLittleEndian(value); }
// The 8 stored bytes are the double's IEEE bit pattern, lowest byte first, so the read side
// restores the value exactly, NaNs and signed zero included.
void TIOStream::WriteFloat(double value) { WriteLittleEndian(std::bit_cast<std::uint64_t>(value)); }
void TIOStream::WriteByte(std::uint8_t value) { FStream->WriteBuffer(&value, 1); }
// A boolean takes 4 bytes, not 1; ReadBoolean must read it back with ReadInteger.
void TIOStream::WriteBoolean(bool value) { WriteInteger(value ? 1 : 0); }
void TIOStream::WriteChar(char16_t value) { WriteInteger(static_cast<std::int32_t>(value)); }

void TIOStream::WritePoint(const TPoint& value)
{
    WriteInteger(value.X);
    WriteInteger(value.Y);
}

void TIOStream::WriteBytesWithCount(const std::string& bytes)
{
    // The count prefix is a signed 32-bit Integer, so longer data cannot be represented and is
    // refused before anything is written.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        throw EStreamError("string of " + std::to_string(bytes.size()) + " bytes is too long for the stream");
    WriteInteger(static_cast<std::int32_t>(bytes.size()));
    FStream->WriteBuffer(bytes.data(), bytes.size());
}

void TIOStream::WriteString(const std::string& value)
{
    if (FIsWriteStrUTF8)
        WriteStringUTF8(value);
    else
        WriteStringAnsi(value);
}

void TIOStream::WriteStringUTF8(const std::string& value) { WriteBytesWithCount(value); }
void TIOStream::WriteStringAnsi(const std::string& value) { WriteBytesWithCount(Utf8ToCp1252(value)); }
void TIOStream::WriteGUID(const std::string& value) { WriteString(NormalizeGUIDText(value)); }
void TIOStream::WriteDate(TDateTime value) { WriteString(FormatDate(value)); }

void TIOStream::WriteFiller(std::int32_t n)
{
    if (n <= 0)
        return;
    // Zeros are written in one buffer call rather than byte by byte.
    const std::string zeros(static_cast<std::size_t>(n), '\0');
    FStream->WriteBuffer(zeros.data(), zeros.size());
}

std::uint32_t TIOStream::ReadCardinal() { return ReadLittleEndian<std::uint32_t>(); }
std::int32_t TIOStream::ReadInteger() { return ReadLittleEndian<std::int32_t>(); }
std::int64_t TIOStream::ReadInt64() { return ReadLittleEndian<std::int64_t>(); }
std::uint64_t TIOStream::ReadUInt64() { return ReadLittleEndian<std::uint64_t>(); }
double TIOStream::ReadFloat() { return std::bit_cast<double>(ReadLittleEndian<std::uint64_t>()); }

std::uint8_t TIOStream::ReadByte()
{
    std::uint8_t value = 0;
    FStream->ReadBuffer(&value, 1);
    return value;
}

// Any stored value other than 1, such as 2 or -1, reads as false.
bool TIOStream::ReadBoolean() { return ReadInteger() == 1; }
// Only the low 16 bits are kept, so a stored 0x12345 becomes 0x2345.
char16_t TIOStream::ReadChar() { return static_cast<char16_t>(ReadInteger() & 0xFFFF); }

TPoint TIOStream::ReadPoint()
{
    TPoint p;
    p.X = ReadInteger();
    p.Y = ReadInteger();
    return p;
}

TPoint TIOStream::ReadPoint16bit()
{
    const std::uint32_t v = ReadCardinal();
    // The stored 32-bit value 0x00050003 gives X = 5, Y = 3.
    return TPoint{static_cast<std::int32_t>(v >> 16), static_cast<std::int32_t>(v & 0xFFFF)};
}

std::string TIOStream::ReadBytesWithCount()
{
    // The position before the count is kept so that a rejected string leaves the stream where the
    // read started. A zero count consumes just its 4 bytes.
    const std::int64_t at = FStream->Position();
    const std::int32_t count = ReadInteger();
    if (count == 0)
        return {};
    if (count < 0) {
        FStream->SetPosition(at);
        throw EStreamError("invalid string length " + std::to_string(count) + " at position " +
                           std::to_string(at));
    }
    // Checked before allocating, so a damaged count cannot ask for gigabytes.
    if (FStream->Remaining() < count) {
        const std::int64_t available = FStream->Remaining();
        FStream->SetPosition(at);
        throw EStreamError("string of " + std::to_string(count) + " bytes at position " +
                           std::to_string(at) + " runs past the end of the stream (" +
                           std::to_string(available) + " bytes left)");
    }
    // The buffer is allocated only after the count has been checked against the bytes that remain.
    std::string bytes(static_cast<std::size_t>(count), '\0');
    FStream->ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

std::string TIOStream::ReadString() { return FIsReadStrUTF8 ? ReadStringUTF8() : ReadStringAnsi(); }
std::string TIOStream::ReadStringUTF8() { return ReadBytesWithCount(); }
std::string TIOStream::ReadStringAnsi() { return Cp1252ToUtf8(ReadBytesWithCount()); }
// The stored text is read in the current string encoding and then has to pass the same shape check
// that WriteGUID applies.
std::string TIOStream::ReadGUID() { return NormalizeGUIDText(ReadString()); }

std::string NormalizeGUIDText(const std::string& text)
{
    // The text must be 38 characters long. Braces and hyphens must match kShape exactly, and every
    // X position needs a hex digit, which is upper-cased. The length test runs first so the loop
    // never indexes past kShape, and the loop stops at the first mismatch.
    static constexpr const char* kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    bool ok = text.size() == std::strlen(kShape);
    std::string upper = text;
    for (std::size_t i = 0; ok && i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (kShape[i] == 'X') {
            ok = std::isxdigit(c) != 0;
            upper[i] = static_cast<char>(std::toupper(c));
        } else {
            ok = text[i] == kShape[i];
        }
    }
    if (!ok)
        throw EConvertError("'" + text + "' is not a valid GUID value");
    return upper;
}

} // namespace OrvoStore
