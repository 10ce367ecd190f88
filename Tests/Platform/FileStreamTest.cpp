/*
 * Exercises Platform::TFileStream on real files in the test folder: typed values written and read
 * through TIOStream over the common TStream interface, size changes and seeks with their position
 * rules, argument and range checks that raise EStreamError, system failures that raise EOSError
 * with the errno value, and the rights and truncation of created files. Streams live in inner
 * blocks so they are closed before ReadFile checks what reached the disk.
 */
#include "Platform/FileStream.h"

#include "Base/Exceptions.h"
#include "Utils/IOStream.h"

#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

using namespace OrvoStore;
using OrvoTest::ReadFile;
using OrvoTest::TestTmp;
using OrvoTest::WriteFile;

namespace fs = std::filesystem;

TEST(FileStream, IsTheCommonStreamForTypedValues)
{
    const std::string path = TestTmp() + "/typed.bin";
    {
        // The stream lives in this block so its destructor closes the file before the content is
        // read back below.
        Platform::TFileStream file(path, TFileMode::fmCreate);
        TStream& stream = file; // used through the common interface
        TIOStream io(stream);
        io.WriteInteger(-2);
        io.WriteString("Orvo");
        EXPECT_EQ(stream.Size(), 12);
        stream.SetPosition(0);
        EXPECT_EQ(io.ReadInteger(), -2);
        EXPECT_EQ(io.ReadString(), "Orvo");
        // A read past the end raises and leaves the position where it was.
        EXPECT_THROW(io.ReadInteger(), EStreamError);
        EXPECT_EQ(stream.Position(), 12);
    }
    // The explicit length of 12 keeps the embedded zero bytes, since a plain literal would end at
    // the first zero.
    EXPECT_EQ(ReadFile(path), std::string("\xFE\xFF\xFF\xFF\x04\0\0\0Orvo", 12));
}

TEST(FileStream, SizesSeeksAndRanges)
{
    const std::string path = TestTmp() + "/sized.bin";
    WriteFile(path, "0123456789");
    Platform::TFileStream stream(path, TFileMode::fmOpenReadWrite);
    // soEnd counts back from the 10-byte size: 10 - 3 = 7.
    EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 7);
    stream.SetSize(14); // extended with zeros, position kept
    EXPECT_EQ(stream.Position(), 7);
    stream.SetSize(5); // cut, position moved to the new end
    EXPECT_EQ(stream.Position(), 5);
    stream.SetSize(8);
    // After the cut to 5 and the growth to 8, the first five bytes keep the old text and the three
    // new bytes are zeros.
    EXPECT_EQ(ReadFile(path), std::string("01234\0\0\0", 8));

    stream.SetPosition(3);
    std::vector<std::uint8_t> wide(10, 'x');
    // From position 3 of the 8-byte file only 8 - 3 = 5 bytes remain, so the 10-byte request
    // returns 5 and a second read, now at the end, returns 0.
    EXPECT_EQ(stream.Read(wide.data(), 10), 5u); // fewer only at the end
    EXPECT_EQ(stream.Read(wide.data(), 10), 0u);
    std::vector<std::uint8_t> buffer(4, 'x');
    // Offset 2 plus count 3 would reach index 5 of a 4-element vector, so the range check throws.
    EXPECT_THROW(stream.Read(buffer, 2, 3), EStreamError);  // outside the array
    EXPECT_THROW(stream.Write(buffer, -1, 1), EStreamError);
    EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
    EXPECT_THROW(stream.SetSize(-1), EStreamError);
}

TEST(FileStream, SystemFailuresCarryTheSystemError)
{
    const std::string path = TestTmp() + "/ro.bin";
    WriteFile(path, "data");
    struct Case {
        const char* name;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"missing file", [&] { Platform::TFileStream(TestTmp() + "/none", TFileMode::fmOpenRead); }, ENOENT},
        {"missing folder", [&] { Platform::TFileStream(TestTmp() + "/no/x", TFileMode::fmCreate); }, ENOENT},
        {"write to read-only",
         [&] {
             Platform::TFileStream stream(path, TFileMode::fmOpenRead);
             stream.Write("x", 1);
         },
         EBADF},
        {"read from write-only",
         [&] {
             Platform::TFileStream stream(path, TFileMode::fmOpenWrite);
             char c;
             stream.Read(&c, 1);
         },
         EBADF},
    };
    // Each case must throw EOSError with the expected errno; a case that returns normally is
    // reported by its name.
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), c.error) << c.name << ": " << e.what();
        }
    }
    // Neither the refused write nor the write-only open changed the file.
    EXPECT_EQ(ReadFile(path), "data");
}

TEST(FileStream, CreatedFilesTakeTheGivenRights)
{
    const std::string path = TestTmp() + "/secret.bin";
    {
        Platform::TFileStream stream(path, TFileMode::fmCreate, 0600);
        stream.Write("s", 1);
    }
    // Masking with perms::all drops the type bits, so only the 0600 rights given at creation are
    // compared.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Opening an existing file keeps its content unless it is created again.
    { Platform::TFileStream stream(path, TFileMode::fmOpenWrite); }
    EXPECT_EQ(ReadFile(path), "s");
    { Platform::TFileStream stream(path, TFileMode::fmCreate); }
    EXPECT_EQ(ReadFile(path), "");
}
