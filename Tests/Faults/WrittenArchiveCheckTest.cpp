// The archive of a working copy is read back once written, before it replaces the former one:
// a damaged end record, directory or entry header, or a count other than the one written, is
// refused with a clear error. The read-back works through a small window, also for an archive
// of more entries than the plain end record can count.
#include "Utils/ZipAppend.h"

#include "Base/Exceptions.h"
#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace OrvoStore;
using namespace OrvoTest;

namespace {

std::uint32_t Read32(const std::string& ABytes, std::size_t AAt)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(ABytes[AAt])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(ABytes[AAt + 1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(ABytes[AAt + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(ABytes[AAt + 3])) << 24);
}

// An archive of a few folders and files written by the appending writer.
std::string WriteSmallArchive()
{
    const std::string folder = TestDir() + "/src/";
    std::vector<TZipNewEntry> entries;
    for (int i = 0; i < 3; ++i) {
        TZipNewEntry dir;
        dir.Name = "d" + std::to_string(i) + "/";
        dir.UnixMode = 040755;
        entries.push_back(dir);
        TZipNewEntry file;
        file.Name = dir.Name + "file" + std::to_string(i) + ".txt";
        file.FullPath = folder + "file" + std::to_string(i) + ".txt";
        WriteFile(file.FullPath, std::string(500 + 100 * i, static_cast<char>('a' + i)));
        file.UnixMode = 0100644;
        entries.push_back(file);
    }
    const std::string archive = TestDir() + "/small.zip";
    EXPECT_EQ(WriteNewZip(archive, entries, nullptr, nullptr), TZipAppendResult::Appended);
    return archive;
}

struct TDamageRow {
    const char* Name;
    // Changes the archive's bytes; ADirectoryAt is where its central directory starts.
    std::function<void(std::string& ABytes, std::size_t ADirectoryAt)> Damage;
};

const TDamageRow DamageRows[] = {
    {"NameInALocalHeader", [](std::string& b, std::size_t) { b[30] ^= 0x20; }},
    {"ChecksumInALocalHeader", [](std::string& b, std::size_t) { b[14] ^= 0x01; }},
    {"LocalHeaderSignature", [](std::string& b, std::size_t) { b[0] = 'X'; }},
    {"DirectoryRecordSignature", [](std::string& b, std::size_t d) { b[d] = 'X'; }},
    {"NameInTheDirectory", [](std::string& b, std::size_t d) { b[d + 46] ^= 0x20; }},
    {"OffsetPastTheData", [](std::string& b, std::size_t d) {
         // the first record's offset points into the directory itself
         const std::uint32_t at = static_cast<std::uint32_t>(d);
         for (int i = 0; i < 4; ++i)
             b[d + 42 + static_cast<std::size_t>(i)] = static_cast<char>((at >> (8 * i)) & 0xff);
     }},
    {"EndRecordCut", [](std::string& b, std::size_t) { b.resize(b.size() - 3); }},
};

void PrintTo(const TDamageRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

class WrittenArchiveDamage : public ::testing::TestWithParam<TDamageRow> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(ReadBack, WrittenArchiveDamage, ::testing::ValuesIn(DamageRows),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_P(WrittenArchiveDamage, IsRefusedWithAClearError)
{
    const std::string archive = WriteSmallArchive();
    ASSERT_NO_THROW(VerifyWrittenZip(archive, 6));
    std::string bytes = ReadFile(archive);
    const std::size_t directoryAt = Read32(bytes, bytes.size() - 6);
    GetParam().Damage(bytes, directoryAt);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    try {
        VerifyWrittenZip(archive, 6);
        FAIL() << "a damaged archive was taken";
    } catch (const EAcException& e) {
        EXPECT_NE(std::string(e.what()).find(archive), std::string::npos) << e.what();
    }
}

TEST(WrittenArchiveCheck, AnotherCountThanWrittenIsRefused)
{
    const std::string archive = WriteSmallArchive();
    EXPECT_THROW(VerifyWrittenZip(archive, 5), EAcException);
    EXPECT_THROW(VerifyWrittenZip(archive, 7, false), EAcException);
    EXPECT_NO_THROW(VerifyWrittenZip(archive, 6, false));
}

// More entries than the plain end record counts, and a directory larger than the read-back's
// window: every record is still reached and checked.
TEST(WrittenArchiveCheck, ArchiveOfManyEntriesIsReadBackWhole)
{
    std::vector<TZipNewEntry> entries;
    const int count = 70000;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        TZipNewEntry dir;
        dir.Name = "cartella/" + std::to_string(i) + "/";
        dir.UnixMode = 040755;
        entries.push_back(dir);
    }
    const std::string archive = TestDir() + "/many.zip";
    ASSERT_EQ(WriteNewZip(archive, entries, nullptr, nullptr), TZipAppendResult::Appended);
    EXPECT_NO_THROW(VerifyWrittenZip(archive, count));
    const TToolResult listed = RunTool({"unzip", "-tq", archive});
    EXPECT_EQ(listed.ExitCode, 0) << listed.Output;

    // The last record's header is damaged: found though it lies far past the first window.
    std::string bytes = ReadFile(archive);
    const std::string last = "cartella/" + std::to_string(count - 1) + "/";
    const std::size_t header = bytes.find(last) - 30;
    bytes[header + 30 + last.size() - 2] ^= 0x01;
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    EXPECT_THROW(VerifyWrittenZip(archive, count), EAcException);
}
