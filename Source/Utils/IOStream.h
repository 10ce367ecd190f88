#pragma once
// Typed values at the current position of a byte stream: little-endian, no alignment, no
// padding, no type tags (a reader must know the sequence of types the writer used). This fixes
// the byte layout of the embedded setup descriptor and of stored-value scrambling.
// Reads never go past the end: a short stream or a negative string count raises EStreamError.
// A TIOStream is used by one thread at a time.
#include "Platform/FileStream.h"
#include "Base/ByteStream.h"
#include "Utils/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OrvoStore {

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

class TIOStream {
public:
    // Wraps an existing stream, which stays owned by the caller.
    explicit TIOStream(TStream& aStrm);
    // A new TIOStream over a new, empty memory stream; destroying the TIOStream frees the stream.
    static std::unique_ptr<TIOStream> NewMemoryStream();
    // A new TIOStream over a file (Platform::TFileStream) opened with the given mode; destroying
    // the TIOStream closes it. File streams write through: a full disk is reported by the write
    // (EOSError); opening failures raise EOSError naming the file.
    static std::unique_ptr<TIOStream> NewFileStream(const std::string& FileName, TFileMode Mode);
    // Flushes and frees the wrapped stream of a TIOStream made by NewMemoryStream or
    // NewFileStream, then the TIOStream itself. Both are freed even when the flush fails; the
    // error then propagates. Letting the pointer go frees them without the check.
    static void DestroyIOStream(std::unique_ptr<TIOStream>& aIOStream);
    // Pushes bytes a stream still buffers to their destination (errors propagate).
    void Flush() { FStream->Flush(); }

    TStream& GetStream() { return *FStream; }
    std::int64_t GetPosition() { return FStream->Position(); }
    void SetPosition(std::int64_t newPos) { FStream->SetPosition(newPos); }

    // Strings are UTF-8 unless switched off; then code page 1252 (the program never switches).
    bool IsReadStrUTF8() const { return FIsReadStrUTF8; }
    void SetIsReadStrUTF8(bool value) { FIsReadStrUTF8 = value; }
    bool IsWriteStrUTF8() const { return FIsWriteStrUTF8; }
    void SetIsWriteStrUTF8(bool value) { FIsWriteStrUTF8 = value; }
    bool IsReadStrAnsi() const { return FIsReadStrAnsi; }
    bool IsWriteStrAnsi() const { return FIsWriteStrAnsi; }

    void WriteCardinal(std::uint32_t value);
    void WriteInteger(std::int32_t value);
    void WriteLongInt(std::int32_t value) { WriteInteger(value); }
    void WriteInt64(std::int64_t value);
    void WriteUInt64(std::uint64_t value);
    void WriteFloat(double value);
    void WriteDateTime(TDateTime value) { WriteFloat(value); }
    void WriteByte(std::uint8_t value);
    // 1 or 0 as a 4-byte Integer.
    void WriteBoolean(bool value);
    // The 16-bit character code as a 4-byte Integer.
    void WriteChar(char16_t value);
    void WritePoint(const TPoint& value);
    // 4-byte byte count, then the bytes (UTF-8, or code page 1252 when UTF-8 is off).
    void WriteString(const std::string& value);
    void WriteStringUTF8(const std::string& value);
    // The text converted to code page 1252 ("?" for characters it lacks).
    void WriteStringAnsi(const std::string& value);
    // A GUID text ("{...}", any case) written upper-case in braces; EConvertError when it is none.
    void WriteGUID(const std::string& value);
    // The date as "dd/mm/yyyy" with the user's date separator.
    void WriteDate(TDateTime value);
    // n zero bytes; nothing for n <= 0.
    void WriteFiller(std::int32_t n);

    std::uint32_t ReadCardinal();
    std::int32_t ReadInteger();
    std::int32_t ReadLongInt() { return ReadInteger(); }
    std::int64_t ReadInt64();
    std::uint64_t ReadUInt64();
    double ReadFloat();
    TDateTime ReadDateTime() { return ReadFloat(); }
    std::uint8_t ReadByte();
    // True only when the stored Integer is exactly 1.
    bool ReadBoolean();
    char16_t ReadChar();
    TPoint ReadPoint();
    // One Integer: X = its high 16 bits, Y = its low 16 bits, both unsigned.
    TPoint ReadPoint16bit();
    std::string ReadString();
    // The bytes as they are stored (UTF-8 expected, not validated).
    std::string ReadStringUTF8();
    // Code page 1252 bytes converted to UTF-8.
    std::string ReadStringAnsi();
    // The GUID text upper-case in braces; EConvertError when the stored text is no GUID.
    std::string ReadGUID();

private:
    std::unique_ptr<TStream> FOwnedStream;
    TStream* FStream;
    bool FIsReadStrAnsi = true;
    bool FIsWriteStrAnsi = true;
    bool FIsReadStrUTF8 = true;
    bool FIsWriteStrUTF8 = true;

    TIOStream(std::unique_ptr<TStream> owned);
    void WriteBytesWithCount(const std::string& bytes);
    std::string ReadBytesWithCount();
    template <typename T> void WriteLittleEndian(T value);
    template <typename T> T ReadLittleEndian();
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" upper-case from a GUID text in braces of any case;
// EConvertError when the text is not one.
std::string NormalizeGUIDText(const std::string& text);

} // namespace OrvoStore
