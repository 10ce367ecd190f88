/*
 * Checks the binary reader/writer TIOStream over memory and file streams. Each value type has a
 * fixed little-endian layout with no padding, values read back in the order written, and a read
 * that runs out of bytes raises EStreamError. Strings carry a 4-byte count followed by their
 * bytes, either UTF-8 or code page 1252, chosen separately for reading and writing by flags. File
 * streams come from NewFileStream and are released through DestroyIOStream, which nulls the
 * caller's pointer, and operating-system failures surface as EOSError carrying errno. GUID and
 * date texts that cannot be converted raise EConvertError, and a rejected date writes nothing.
 */
#include "Utils/IOStream.h"
#include "Utils/LocaleFormat.h"

#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <limits>

using namespace OrvoStore;

namespace {

// Turns every byte into two upper-case hex digits, high nibble first, so a byte 0x7F becomes "7F"
// and an empty stream gives "".
std::string Hex(const TMemoryStream& stream)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : stream.Bytes()) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads the text two digits at a time into a new memory stream; the loop needs two characters
// left, so an odd trailing digit is dropped and "" gives an empty stream.
TMemoryStream FromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return TMemoryStream(bytes);
}

} // namespace

TEST(IOStream, NumbersAreLittleEndianWithoutPadding)
{
    // One row per writer: a label for failure messages, the call to make on a fresh stream, and
    // the exact bytes expected as hex.
    struct Case {
        const char* name;
        std::function<void(TIOStream&)> write;
        const char* hex;
    };
    // Lowest byte comes first, so 0xA1B2C3D4 is stored as D4 C3 B2 A1. Booleans and chars take
    // four bytes and a byte takes one. Filler writes that many zero bytes and nothing at all for
    // zero or a negative count. A string is its count followed by its bytes, so "" is only the
    // zero count. The Ansi form re-encodes UTF-8 to code page 1252, where a-grave and the euro
    // sign take one byte each, and an unmappable character becomes '?' (3F) with a count of 1.
    const Case cases[] = {
        {"Cardinal", [](TIOStream& s) { s.WriteCardinal(0xA1B2C3D4u); }, "D4C3B2A1"},
        {"Integer -2", [](TIOStream& s) { s.WriteInteger(-2); }, "FEFFFFFF"},
        {"LongInt", [](TIOStream& s) { s.WriteLongInt(258); }, "02010000"},
        {"Int64 -1", [](TIOStream& s) { s.WriteInt64(-1); }, "FFFFFFFFFFFFFFFF"},
        {"UInt64", [](TIOStream& s) { s.WriteUInt64(0x0102030405060708ull); }, "0807060504030201"},
        {"Float 1.0", [](TIOStream& s) { s.WriteFloat(1.0); }, "000000000000F03F"},
        {"DateTime 2.5", [](TIOStream& s) { s.WriteDateTime(2.5); }, "0000000000000440"},
        {"Byte", [](TIOStream& s) { s.WriteByte(0x7F); }, "7F"},
        {"Boolean true", [](TIOStream& s) { s.WriteBoolean(true); }, "01000000"},
        {"Boolean false", [](TIOStream& s) { s.WriteBoolean(false); }, "00000000"},
        {"Char e grave", [](TIOStream& s) { s.WriteChar(u'\u00E8'); }, "E8000000"},
        {"Char euro", [](TIOStream& s) { s.WriteChar(u'\u20AC'); }, "AC200000"},
        {"Point", [](TIOStream& s) { s.WritePoint({1, -1}); }, "01000000FFFFFFFF"},
        {"Filler 3", [](TIOStream& s) { s.WriteFiller(3); }, "000000"},
        {"Filler 0", [](TIOStream& s) { s.WriteFiller(0); }, ""},
        {"Filler -5", [](TIOStream& s) { s.WriteFiller(-5); }, ""},
        {"empty string", [](TIOStream& s) { s.WriteString(""); }, "00000000"},
        {"two accented letters", [](TIOStream& s) { s.WriteString("\xC3\xA0\xC3\xA8"); }, "04000000C3A0C3A8"},
        {"Ansi accented", [](TIOStream& s) { s.WriteStringAnsi("\xC3\xA0\xE2\x82\xAC"); }, "02000000E080"},
        {"Ansi unmappable", [](TIOStream& s) { s.WriteStringAnsi("\xE4\xB8\xAD"); }, "010000003F"},
    };
    for (const Case& c : cases) {
        TMemoryStream memory;
        TIOStream io(memory);
        c.write(io);
        EXPECT_EQ(Hex(memory), c.hex) << c.name;
        // The position must equal the number of bytes written, which is half the hex length:
        // "D4C3B2A1" has 8 digits, so 4.
        EXPECT_EQ(io.GetPosition(), static_cast<std::int64_t>(std::strlen(c.hex) / 2)) << c.name;
    }
}

TEST(IOStream, ValuesReadBackInWriteOrder)
{
    // Extreme values of every width are used so that a truncated or sign-extended encoding would
    // show up on the way back.
    auto io = TIOStream::NewMemoryStream();
    io->WriteCardinal(4000000000u);
    io->WriteInteger(std::numeric_limits<std::int32_t>::min());
    io->WriteInt64(std::numeric_limits<std::int64_t>::min());
    io->WriteUInt64(std::numeric_limits<std::uint64_t>::max());
    io->WriteFloat(-0.1);
    io->WriteDateTime(45000.75);
    io->WriteByte(200);
    io->WriteBoolean(true);
    io->WriteChar(u'\u00E9');
    io->WritePoint({-3, 7});
    // The string mixes two-, three- and four-byte UTF-8 sequences, so the UTF-8 path must carry
    // characters outside the 16-bit range unchanged.
    io->WriteString("caff\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x98\x80");
    io->WriteStringAnsi("perch\xC3\xA9");
    // The GUID is written from lower-case text but read back in upper case with braces, so the
    // comparison expects that canonical form.
    io->WriteGUID("{1ecc418f-f354-4a02-9808-70d08d7af70f}");
    io->SetPosition(0);
    EXPECT_EQ(io->ReadCardinal(), 4000000000u);
    EXPECT_EQ(io->ReadInteger(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(io->ReadInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(io->ReadUInt64(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(io->ReadFloat(), -0.1);
    EXPECT_EQ(io->ReadDateTime(), 45000.75);
    EXPECT_EQ(io->ReadByte(), 200);
    EXPECT_TRUE(io->ReadBoolean());
    EXPECT_EQ(io->ReadChar(), u'\u00E9');
    EXPECT_EQ(io->ReadPoint(), (TPoint{-3, 7}));
    EXPECT_EQ(io->ReadString(), "caff\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(io->ReadStringAnsi(), "perch\xC3\xA9");
    EXPECT_EQ(io->ReadGUID(), "{1ECC418F-F354-4A02-9808-70D08D7AF70F}");
    // Reading every value must consume exactly the bytes written, leaving the position at the
    // stream's size.
    EXPECT_EQ(io->GetPosition(), io->GetStream().Size());
}

TEST(IOStream, BooleanIsTrueOnlyForExactlyOne)
{
    // Only the full 4-byte value 1 counts as true: "01000001" has a low byte of 1 but a set high
    // byte, so it is false, as are 2 and -1.
    for (const auto& [hex, expected] : std::vector<std::pair<std::string, bool>>{
             {"01000000", true}, {"02000000", false}, {"00000000", false}, {"FFFFFFFF", false},
             {"01000001", false}}) {
        TMemoryStream memory = FromHex(hex);
        TIOStream io(memory);
        EXPECT_EQ(io.ReadBoolean(), expected) << hex;
    }
}

TEST(IOStream, PackedPointTakesHighAndLowHalves)
{
    TMemoryStream memory;
    TIOStream io(memory);
    // 327687 is 5 * 65536 + 7, so its high 16 bits hold 5 and its low 16 bits hold 7.
    // ReadPoint16bit takes X from the high half and Y from the low half.
    io.WriteInteger(327687);
    io.WriteCardinal(0xFFFF8000u);
    io.SetPosition(0);
    EXPECT_EQ(io.ReadPoint16bit(), (TPoint{5, 7}));
    // 0xFFFF8000 splits into 0xFFFF and 0x8000, read as 65535 and 32768, so neither half is
    // sign-extended.
    EXPECT_EQ(io.ReadPoint16bit(), (TPoint{65535, 32768}));
}

TEST(IOStream, StringFlagsSwitchToCodePage1252)
{
    TMemoryStream memory;
    TIOStream io(memory);
    // All four encoding flags start as true; WriteString and ReadString use UTF-8 until they are
    // switched off.
    EXPECT_TRUE(io.IsWriteStrUTF8());
    EXPECT_TRUE(io.IsReadStrUTF8());
    EXPECT_TRUE(io.IsWriteStrAnsi());
    EXPECT_TRUE(io.IsReadStrAnsi());
    io.SetIsWriteStrUTF8(false);
    io.WriteString("\xC3\xA0\xE2\x82\xAC"); // a grave, euro sign
    // With UTF-8 writing off, WriteString stores code page 1252 bytes, giving the same count 2 and
    // bytes as WriteStringAnsi.
    EXPECT_EQ(Hex(memory), "02000000E080");
    io.SetPosition(0);
    io.SetIsReadStrUTF8(false);
    // With UTF-8 reading off, the 1252 bytes are converted back to the original UTF-8 text.
    EXPECT_EQ(io.ReadString(), "\xC3\xA0\xE2\x82\xAC");
}

TEST(IOStream, ReadsPastTheEndRaiseAndKeepThePosition)
{
    struct Case {
        const char* name;
        const char* hex;
        std::function<void(TIOStream&)> read;
    };
    // Each stream holds fewer bytes than the read needs. A count of 0x7FFFFFFF with one byte
    // behind it, or a negative count (-1 or -10), must also raise rather than return anything.
    const Case cases[] = {
        {"Integer from 3 bytes", "010203", [](TIOStream& s) { s.ReadInteger(); }},
        {"Byte from nothing", "", [](TIOStream& s) { s.ReadByte(); }},
        {"Int64 from 4 bytes", "01020304", [](TIOStream& s) { s.ReadInt64(); }},
        {"Float from 7 bytes", "00000000000000", [](TIOStream& s) { s.ReadFloat(); }},
        {"Point missing Y", "01000000", [](TIOStream& s) { s.ReadPoint(); }},
        {"string count only", "05000000", [](TIOStream& s) { s.ReadString(); }},
        {"string shorter than count", "0500000041424344", [](TIOStream& s) { s.ReadString(); }},
        {"huge string count", "FFFFFF7F41", [](TIOStream& s) { s.ReadString(); }},
        {"negative string count", "FFFFFFFF41424344", [](TIOStream& s) { s.ReadString(); }},
        {"negative Ansi count", "F6FFFFFF", [](TIOStream& s) { s.ReadStringAnsi(); }},
    };
    for (const Case& c : cases) {
        TMemoryStream memory = FromHex(c.hex);
        TIOStream io(memory);
        EXPECT_THROW(c.read(io), EStreamError) << c.name;
    }
    // A failed string read leaves the position before the count, so nothing is half-consumed.
    TMemoryStream memory = FromHex("0500000041");
    TIOStream io(memory);
    EXPECT_THROW(io.ReadString(), EStreamError);
    EXPECT_EQ(io.GetPosition(), 0);
    try {
        io.ReadString();
    } catch (const EStreamError& e) {
        // The error message has to say "past the end".
        EXPECT_NE(std::string(e.what()).find("past the end"), std::string::npos) << e.what();
    }
}

TEST(IOStream, ZeroCountGivesEmptyStringWithoutReadingFurther)
{
    // A count of zero consumes only the 4 count bytes, so the trailing FF stays as the next byte.
    TMemoryStream memory = FromHex("00000000FF");
    TIOStream io(memory);
    EXPECT_EQ(io.ReadString(), "");
    EXPECT_EQ(io.GetPosition(), 4);
    EXPECT_EQ(io.ReadByte(), 0xFF);
}

TEST(IOStream, GuidMustBeAGuidText)
{
    // Rejected texts are: empty, without braces, one digit short, with the non-hex letter G, and
    // with an underscore where a dash belongs. ReadGUID fails after it reads the stored string,
    // and WriteGUID fails on the same text.
    for (const char* bad : {"", "1ECC418F-F354-4A02-9808-70D08D7AF70F", "{1ECC418F-F354-4A02-9808-70D08D7AF70}",
                            "{1ECC418G-F354-4A02-9808-70D08D7AF70F}", "{1ECC418F_F354-4A02-9808-70D08D7AF70F}"}) {
        auto io = TIOStream::NewMemoryStream();
        io->WriteString(bad);
        io->SetPosition(0);
        EXPECT_THROW(io->ReadGUID(), EConvertError) << bad;
        EXPECT_THROW(io->WriteGUID(bad), EConvertError) << bad;
    }
}

TEST(IOStream, DateUsesTheLocaleDateSeparator)
{
    // Under the "C" locale the date text is day/month/year with "/" as separator.
    OrvoTest::TScopedLocale locale("C");
    auto io = TIOStream::NewMemoryStream();
    // The 0.99 time part is dropped, so only the calendar day 5 March 2024 is written, as a
    // counted string.
    io->WriteDate(EncodeDate(2024, 3, 5) + 0.99);
    io->SetPosition(0);
    EXPECT_EQ(io->ReadString(), "05/03/2024");
}

TEST(IOStream, FileStreamWritesAndReadsBack)
{
    const std::string path = OrvoTest::TestTmp() + "/values.bin";
    {
        auto io = TIOStream::NewFileStream(path, TFileMode::fmCreate);
        io->WriteInteger(42);
        io->WriteString("Orvo");
        // DestroyIOStream takes the pointer by reference and sets it to null once the stream is
        // released.
        TIOStream::DestroyIOStream(io);
        EXPECT_EQ(io, nullptr);
    }
    // 0x2A (42) as four bytes, then the count 4, then the four letters: 12 bytes in all.
    EXPECT_EQ(OrvoTest::ReadFile(path), std::string("\x2A\0\0\0\x04\0\0\0Orvo", 12));
    auto io = TIOStream::NewFileStream(path, TFileMode::fmOpenRead);
    EXPECT_EQ(io->ReadInteger(), 42);
    EXPECT_EQ(io->ReadString(), "Orvo");
    EXPECT_THROW(io->ReadByte(), EStreamError);
    // The stream was opened read-only, so the write fails in the operating system and surfaces as
    // EOSError rather than EStreamError.
    EXPECT_THROW(io->WriteByte(1), EOSError); // opened read-only
}

TEST(IOStream, FileStreamReadWriteKeepsContent)
{
    const std::string path = OrvoTest::TestTmp() + "/rw.bin";
    OrvoTest::WriteFile(path, std::string("\x01\0\0\0\x02\0\0\0", 8));
    auto io = TIOStream::NewFileStream(path, TFileMode::fmOpenReadWrite);
    EXPECT_EQ(io->ReadInteger(), 1);
    // After one integer has been read, the position is 4, so 9 overwrites the stored 2 and 10 is
    // appended. The file grows from 8 to 12 bytes.
    io->WriteInteger(9);
    io->WriteInteger(10);
    io->SetPosition(0);
    EXPECT_EQ(io->ReadInteger(), 1);
    EXPECT_EQ(io->ReadInteger(), 9);
    EXPECT_EQ(io->ReadInteger(), 10);
    EXPECT_EQ(io->GetStream().Size(), 12);
}

TEST(IOStream, OpeningAMissingFileNamesIt)
{
    // The parent folder does not exist, so even fmCreate fails with ENOENT, and every mode's
    // message must include the path.
    const std::string path = OrvoTest::TestTmp() + "/missing/none.bin";
    for (TFileMode mode : {TFileMode::fmOpenRead, TFileMode::fmOpenReadWrite, TFileMode::fmCreate}) {
        try {
            TIOStream::NewFileStream(path, mode);
            ADD_FAILURE() << "no error";
        } catch (const EOSError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_EQ(e.ErrorCode(), ENOENT) << e.what();
        }
    }
}

TEST(IOStream, WrappedStreamOutlivesTheWrapper)
{
    TMemoryStream memory;
    {
        // The wrapper works on the caller's stream in place and, when it goes out of scope, leaves
        // the stream's data intact.
        TIOStream io(memory);
        io.WriteInteger(7);
    }
    // The data written through the first wrapper is still there, and a second wrapper can read it
    // back.
    EXPECT_EQ(memory.Size(), 4);
    memory.SetPosition(0);
    TIOStream again(memory);
    EXPECT_EQ(again.ReadInteger(), 7);
}

TEST(IOStream, FullDiskIsReportedByTheWrite)
{
    // /dev/full accepts the open and fails every write with "No space left on device"; file
    // streams write through, so the write itself reports it and destroying frees all the same.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    auto io = TIOStream::NewFileStream("/dev/full", TFileMode::fmOpenWrite);
    try {
        io->WriteString("never stored");
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        // The failure must carry the operating system's ENOSPC code.
        EXPECT_EQ(e.ErrorCode(), ENOSPC) << e.what();
    }
    TIOStream::DestroyIOStream(io);
    EXPECT_EQ(io, nullptr);
}

TEST(IOStream, DateOutsideTheCalendarIsAConversionError)
{
    auto io = TIOStream::NewMemoryStream();
    // Neither NaN nor 1e300 maps to a calendar day; both raise EConvertError, and the size stays
    // 0, so no partial count or text is left behind.
    EXPECT_THROW(io->WriteDate(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(io->WriteDate(1e300), EConvertError);
    EXPECT_EQ(io->GetStream().Size(), 0);
}
