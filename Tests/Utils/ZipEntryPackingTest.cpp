#include "Utils/ZipAppend.h"
#include "Utils/ZipHelpers.h"

#include "Base/Exceptions.h"
#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {


std::string Text(std::size_t ASize, int ASeed)
{
    std::string text;
    while (text.size() < ASize)
        text += "line " + std::to_string(ASeed) + " of a text that shrinks well " + std::to_string(text.size()) + "\n";
    text.resize(ASize);
    return text;
}

TZipNewEntry FileEntry(const std::string& AName, const std::string& APath, std::int64_t ASize)
{
    TZipNewEntry entry;
    entry.Name = AName;
    entry.FullPath = APath;
    entry.UnixMode = 0100644;
    entry.MTime = 1700000000;
    entry.Size = ASize;
    return entry;
}

// Name -> method ("Stored" or "Defl:..."), as `unzip -v` lists them.
std::map<std::string, std::string> MethodsOf(const std::string& AArchive)
{
    const TToolResult listed = RunTool({"unzip", "-v", AArchive});
    std::map<std::string, std::string> methods;
    std::istringstream lines(listed.Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string length, method, size, ratio, date, time, crc, name;
        if (fields >> length >> method >> size >> ratio >> date >> time >> crc >> name &&
            length.find_first_not_of("0123456789") == std::string::npos)
            methods[name] = method;
    }
    return methods;
}

} // namespace

// Many entries of every kind, small files packed ahead on the second thread, a large one packed
// as it is written, one of unknown size: the archive lists them in their order, each with its
// bytes, and stores what would not shrink.
TEST(ZipPackAhead, EntriesOfEveryKindRoundTripInTheirOrder)
{
    const std::string source = TestDir() + "/src/";
    std::vector<TZipNewEntry> entries;
    std::map<std::string, std::string> contents;
    TZipNewEntry folder;
    folder.Name = "files/";
    folder.UnixMode = 040755;
    entries.push_back(folder);
    for (int i = 0; i < 300; ++i) {
        const std::string name = "files/f" + std::to_string(i);
        std::string bytes = i % 5 == 0 ? RandomBytes(20000 + static_cast<std::size_t>(i), static_cast<unsigned>(i))
                                       : Text(static_cast<std::size_t>(i * 97), i);
        if (i == 150)
            bytes = Text(5 << 20, i); // larger than what is packed into memory
        WriteFile(source + name, bytes);
        entries.push_back(FileEntry(name, source + name, static_cast<std::int64_t>(bytes.size())));
        if (i == 200)
            entries.back().Size = -1; // unknown: packed by the writer
        contents[name] = bytes;
    }
    TZipNewEntry link;
    link.Name = "files/link";
    link.LinkTarget = "f1";
    link.UnixMode = 0120777;
    entries.push_back(link);

    const std::string archive = TestDir() + "/new.zip";
    WriteFile(archive, "an older file of this name");
    std::vector<std::string> reported;
    ASSERT_EQ(WriteNewZip(archive, entries, [&](const TZipNewEntry& AEntry) { reported.push_back(AEntry.Name); },
                          nullptr),
              TZipAppendResult::Appended);
    std::vector<std::string> expected;
    for (const TZipNewEntry& entry : entries)
        expected.push_back(entry.Name);
    EXPECT_EQ(reported, expected);
    std::vector<std::string> listed;
    ListZipEntries(archive, "", listed);
    EXPECT_EQ(listed, expected);

    const TToolResult tested = RunTool({"unzip", "-t", archive});
    EXPECT_EQ(tested.ExitCode, 0) << tested.Output;
    const std::map<std::string, std::string> methods = MethodsOf(archive);
    EXPECT_EQ(methods.at("files/f0"), "Stored");
    EXPECT_EQ(methods.at("files/f5"), "Stored");
    EXPECT_EQ(methods.at("files/f1").rfind("Defl", 0), 0u);
    EXPECT_EQ(methods.at("files/f150").rfind("Defl", 0), 0u);

    int count = 0, unzipped = 0;
    ASSERT_TRUE(UnzipAll(archive, TestDir() + "/out/", count, nullptr, nullptr, nullptr, unzipped));
    for (const auto& [name, bytes] : contents)
        ASSERT_EQ(ReadFile(TestDir() + "/out/" + name), bytes) << name;
    EXPECT_EQ(fs::read_symlink(TestDir() + "/out/files/link"), "f1");
}

// An unreadable file met half-way and a stop request both end the write with no file left.
TEST(ZipPackAhead, AFailureOrAStopHalfWayLeavesNoFile)
{
    const std::string source = TestDir() + "/src/";
    std::vector<TZipNewEntry> entries;
    for (int i = 0; i < 120; ++i) {
        const std::string name = "f" + std::to_string(i);
        WriteFile(source + name, Text(3000, i));
        entries.push_back(FileEntry(name, source + name, 3000));
    }
    const std::string archive = TestDir() + "/new.zip";

    std::vector<TZipNewEntry> broken = entries;
    broken[60].FullPath = source + "missing";
    EXPECT_THROW(WriteNewZip(archive, broken, nullptr, nullptr), EOSError);
    EXPECT_FALSE(fs::exists(archive));

    int asks = 0;
    const TACstCancelEvent stopAt30 = [&](bool& ACancel, TOpCancel& AOp, const std::exception*) {
        if (++asks >= 30) {
            ACancel = true;
            AOp = TOpCancel::opcStop;
        }
    };
    EXPECT_EQ(WriteNewZip(archive, entries, nullptr, stopAt30), TZipAppendResult::Stopped);
    EXPECT_EQ(asks, 30);
    EXPECT_FALSE(fs::exists(archive));
}

// An archive of more entries than the plain end record counts (a working copy of some 70,000
// files) is written by this writer in one pass, with a ZIP64 end record that libzip, unzip and
// Python read; an append to it keeps every entry and adds the new one.
TEST(ZipPackAhead, MoreEntriesThanThePlainCountAreWrittenAndAppendedTo)
{
    const std::string source = TestDir() + "/src/";
    std::vector<TZipNewEntry> entries;
    constexpr int folders = 65600;
    for (int i = 0; i < folders; ++i) {
        TZipNewEntry folder;
        folder.Name = "d" + std::to_string(i) + "/";
        folder.UnixMode = 040755;
        entries.push_back(folder);
    }
    WriteFile(source + "last", Text(5000, 1));
    entries.push_back(FileEntry("d0/last", source + "last", 5000));
    const std::string archive = TestDir() + "/many.zip";
    ASSERT_EQ(WriteNewZip(archive, entries, nullptr, nullptr), TZipAppendResult::Appended);

    std::vector<std::string> listed;
    ListZipEntries(archive, "", listed);
    ASSERT_EQ(listed.size(), entries.size());
    EXPECT_EQ(listed.back(), "d0/last");
    const TToolResult tested = RunTool({"unzip", "-tq", archive});
    EXPECT_EQ(tested.ExitCode, 0) << tested.Output;
    // Python's reader: the count, and the file's bytes against its checksum.
    const std::string readBack = "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                 "print(len(z.namelist()), z.read(sys.argv[2]) == open(sys.argv[3], 'rb').read())";
    const TToolResult python = RunTool({"python3", "-c", readBack, archive, "d0/last", source + "last"});
    EXPECT_EQ(python.Output, std::to_string(entries.size()) + " True\n");

    std::vector<TZipDirectoryEntry> directory;
    std::int64_t size = 0;
    ASSERT_TRUE(ReadZipDirectory(archive, directory, size));
    EXPECT_EQ(directory.size(), entries.size());
    WriteFile(source + "added", Text(700, 2));
    ASSERT_EQ(AppendToZip(archive, [](const TZipDirectoryEntry&) { return true; },
                          {FileEntry("d1/added", source + "added", 700)}, nullptr, nullptr),
              TZipAppendResult::Appended);
    listed.clear();
    ListZipEntries(archive, "", listed);
    ASSERT_EQ(listed.size(), entries.size() + 1);
    EXPECT_EQ(listed.back(), "d1/added");
    const TToolResult appended = RunTool({"python3", "-c", readBack, archive, "d1/added", source + "added"});
    EXPECT_EQ(appended.Output, std::to_string(entries.size() + 1) + " True\n");
}
