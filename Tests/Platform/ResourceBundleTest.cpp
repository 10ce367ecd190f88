/*
 * Tests the resource bundle that the build appends after a program's ELF image. The tests write
 * copies of a program with typed, named entries, read them back all at once or one by name, and
 * check that damaged or crafted bundles are refused with specific messages. As the raw builders
 * below lay it out, a bundle is data bytes, then an index, then a footer. Each index entry holds a
 * type, a 16-bit field, a name length, the name, an offset and size into the data, and a CRC-32 of
 * its bytes. The footer holds a version, the entry count, the index and data sizes, the index CRC,
 * its own CRC and a magic marker. The tests start from the setup program cut back to its ELF
 * extent, and check that the copies still run.
 */
#include "Platform/ElfImage.h"
#include "Platform/ResourceBundle.h"

#include "Fixtures/TestEnvironment.h"
#include "Fixtures/RunTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace OrvoStore::Platform;
using OrvoTest::RandomBytes;
namespace fs = std::filesystem;

namespace {

// The built program without the resources the build adds to it: its ELF image only.
std::string BareSetupExe()
{
    // The bare program is cut once per temp folder and reused by every later call.
    const std::string bare = OrvoTest::TestTmp() + "/bare-orvostore-setup";
    if (!fs::exists(bare)) {
        const int fd = ::open(ORVOSTORE_SETUP_EXE, O_RDONLY | O_CLOEXEC);
        // extent.End marks where the ELF image stops; the bytes after it are the bundle the build
        // appended.
        const TElfExtent extent = ElfImageExtent(fd, fs::file_size(ORVOSTORE_SETUP_EXE));
        ::close(fd);
        EXPECT_TRUE(extent.IsElf);
        // Only the first End bytes are kept, and the permission bits are copied so that the bare
        // program stays executable.
        OrvoTest::WriteFile(bare, OrvoTest::ReadFile(ORVOSTORE_SETUP_EXE).substr(0, extent.End));
        fs::permissions(bare, fs::status(ORVOSTORE_SETUP_EXE).permissions());
    }
    return bare;
}


// The language is left at its default; the tests set it on the entry when needed.
TResourceEntry Entry(const std::string& name, const std::string& bytes, std::uint32_t type = RT_RCDATA)
{
    TResourceEntry entry;
    entry.Type = type;
    entry.Name = name;
    entry.Bytes = bytes;
    return entry;
}

// A descriptor resource as the setup program carries it: a 32-bit byte count and UTF-8 text.
std::string DescriptorBytes(const std::string& json)
{
    std::string bytes;
    // The count is written least significant byte first, so "{}" becomes 02 00 00 00 followed by
    // the two characters.
    const auto size = static_cast<std::uint32_t>(json.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    return bytes + json;
}

std::string CopyWithResources(const std::vector<TResourceEntry>& entries)
{
    const std::string copy = OrvoTest::TestTmp() + "/orvostore-setup";
    // Every call writes to the same target path, replacing the previous copy.
    WriteResourcesCopy(BareSetupExe(), copy, entries);
    return copy;
}

// ReadResources must throw with messagePart in its message, and looking up a name must throw too,
// since the whole bundle is unusable.
void ExpectDamaged(const std::string& file, const std::string& messagePart)
{
    try {
        ReadResources(file);
        ADD_FAILURE() << "no error for " << messagePart;
    } catch (const EResourceError& e) {
        EXPECT_NE(std::string(e.what()).find(messagePart), std::string::npos) << e.what();
    }
    EXPECT_THROW(LoadResource(file, RT_RCDATA, "INFOLICENZA"), EResourceError);
}

// Raw bundles with correct checksums but chosen numbers, to reach the checks behind them.
struct TRawIndexEntry {
    std::uint32_t Type = RT_RCDATA;
    std::string Name = "A";
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    // Overriding the length lets an index claim a name length other than the bytes actually
    // written.
    std::uint16_t NameLength = 0xFFFF; // 0xFFFF: the name's real length
};

// Appends the low `bytes` bytes of value, least significant first: value 0x0102 with 2 bytes
// appends 02 01.
void Le(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string RawIndex(const std::vector<TRawIndexEntry>& entries, const std::string& data)
{
    std::string index;
    for (const TRawIndexEntry& e : entries) {
        Le(index, e.Type, 4);
        Le(index, 0, 2);
        Le(index, e.NameLength == 0xFFFF ? e.Name.size() : e.NameLength, 2);
        index += e.Name;
        Le(index, e.Offset, 8);
        Le(index, e.Size, 8);
        // An entry that points outside data gets the checksum of no bytes, so the builder itself
        // never reads past data.
        const std::string bytes = e.Offset + e.Size <= data.size() ? data.substr(e.Offset, e.Size) : std::string();
        Le(index, ResourceCrc32(bytes.data(), bytes.size()), 4);
    }
    return index;
}

std::string RawFooter(std::uint32_t version, std::uint32_t count, std::uint64_t indexSize, std::uint64_t dataSize,
                      const std::string& index)
{
    std::string footer;
    Le(footer, version, 4);
    Le(footer, count, 4);
    Le(footer, indexSize, 8);
    Le(footer, dataSize, 8);
    Le(footer, ResourceCrc32(index.data(), index.size()), 4);
    // This CRC covers the 28 bytes written before it: version 4, count 4, index size 8, data size
    // 8 and index CRC 4.
    Le(footer, ResourceCrc32(footer.data(), footer.size()), 4);
    // The magic comes after the footer's CRC, so the CRC does not cover it.
    footer.append(kResourceBundleMagic, sizeof(kResourceBundleMagic));
    return footer;
}

} // namespace

TEST(ResourceBundle, Crc32IsTheIeeeChecksum)
{
    // 0xCBF43926 is the standard CRC-32 check value for "123456789"; no input gives 0.
    EXPECT_EQ(ResourceCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(ResourceCrc32("", 0), 0u);
}

TEST(ResourceBundle, BareProgramAndPlainFilesCarryNoResources)
{
    EXPECT_TRUE(ReadResources(BareSetupExe()).empty());
    // The build adds the notification library to the program.
    EXPECT_FALSE(LoadResource(ORVOSTORE_SETUP_EXE, RT_RCDATA, "QorbSetupLib").empty());
    const std::string plain = OrvoTest::TestTmp() + "/plain.txt";
    // Files of 0, 3 and 5000 bytes have no footer. They read as holding no resources, and a lookup
    // reports "not found" rather than damage.
    for (const std::string& content : {std::string(), std::string("abc"), std::string(5000, 'x')}) {
        OrvoTest::WriteFile(plain, content);
        EXPECT_TRUE(ReadResources(plain).empty());
        try {
            LoadResource(plain, RT_RCDATA, "INFOLICENZA");
            ADD_FAILURE() << "a plain file has no resource";
        } catch (const EResourceError& e) {
            EXPECT_STREQ(e.what(), "Resource INFOLICENZA not found");
        }
    }
    // A missing file throws instead of reading as empty.
    EXPECT_THROW(ReadResources(OrvoTest::TestTmp() + "/missing"), EResourceError);
    EXPECT_THROW(LoadResource(OrvoTest::TestTmp() + "/missing", RT_RCDATA, "X"), EResourceError);
    // The test program itself is built without resources.
    EXPECT_TRUE(ReadOwnResources().empty());
    EXPECT_THROW(LoadResource("", RT_RCDATA, "INFOLICENZA"), EResourceError);
}

TEST(ResourceBundle, WrittenCopyReadsBackByteForByteAndStillRuns)
{
    const std::string json = R"({"Response":{"NomeApp":"Contabilità Più","Lingua":"IT"}})";
    // Over 3 MiB of seeded random bytes, plus all 256 byte values below, check that binary data
    // survives.
    const std::string blob = RandomBytes(3 * 1024 * 1024 + 7, 1);
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<char>(i));
    TResourceEntry translated = Entry("LANG_DE", allBytes, 99);
    translated.Language = 0x0407;

    const std::string copy = CopyWithResources(
        {Entry("INFOLICENZA", DescriptorBytes(json)), Entry("SVNLIBS", blob), translated, Entry("EMPTY", "")});

    // Entries come back in the order written, each with its type, language and bytes.
    const std::vector<TResourceEntry> read = ReadResources(copy);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0].Name, "INFOLICENZA");
    EXPECT_EQ(read[0].Bytes, DescriptorBytes(json));
    EXPECT_EQ(read[1].Bytes, blob);
    EXPECT_EQ(read[2].Type, 99u);
    EXPECT_EQ(read[2].Language, 0x0407);
    EXPECT_EQ(read[2].Bytes, allBytes);
    EXPECT_EQ(read[3].Bytes, "");

    // Names ignore case, types do not; any language is accepted.
    EXPECT_EQ(LoadResource(copy, RT_RCDATA, "InfoLicenza"), DescriptorBytes(json));
    EXPECT_EQ(LoadResource(copy, 99, "lang_de"), allBytes);
    // LANG_DE exists only under type 99, so the same name under RT_RCDATA is not found.
    EXPECT_THROW(LoadResource(copy, RT_RCDATA, "LANG_DE"), EResourceError);

    // The program's own bytes are kept unchanged in front of the bundle.
    const std::string original = OrvoTest::ReadFile(BareSetupExe());
    // The bundle is only appended: the bare program's bytes form an unchanged prefix of the copy.
    EXPECT_EQ(OrvoTest::ReadFile(copy).compare(0, original.size(), original), 0);

    struct stat sourceStat{}, copyStat{};
    ASSERT_EQ(stat(BareSetupExe().c_str(), &sourceStat), 0);
    ASSERT_EQ(stat(copy.c_str(), &copyStat), 0);
    EXPECT_EQ(copyStat.st_mode & 0777, sourceStat.st_mode & 0777);

    // The copy still starts and prints its version, so the appended bytes do not stop it from
    // running.
    const OrvoTest::TToolResult run = OrvoTest::RunTool({copy, "--version"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("OrvoStore Setup"), std::string::npos) << run.Output;
}

TEST(ResourceBundle, ReplacingOneResourceKeepsTheOthers)
{
    // Two entries share the name INFOLICENZA under different types, 77 and RT_RCDATA, and both are
    // kept.
    const std::string copy = CopyWithResources(
        {Entry("INFOLICENZA", "first"), Entry("SVNLIBS", RandomBytes(1000, 2)), Entry("INFOLICENZA", "x", 77)});
    const auto before = fs::file_size(copy);

    // Same file as source and target; the name differs only in case.
    WriteResourcesCopy(copy, copy, {Entry("infolicenza", "second, longer"), Entry("NEW", "n")});
    const std::vector<TResourceEntry> read = ReadResources(copy);
    ASSERT_EQ(read.size(), 4u);
    // The replacement keeps its old position, takes the new spelling, and leaves the type 77 entry
    // alone; NEW is added last.
    EXPECT_EQ(read[0].Name, "infolicenza");
    EXPECT_EQ(read[0].Bytes, "second, longer");
    EXPECT_EQ(read[1].Bytes, RandomBytes(1000, 2));
    EXPECT_EQ(read[2].Type, 77u);
    EXPECT_EQ(read[2].Bytes, "x");
    EXPECT_EQ(read[3].Bytes, "n");

    // The old bundle was replaced, not stacked: the size grows only by what was added.
    const std::uint64_t added = (14 - 5) + 1 + (kResourceIndexFixedSize + 3);
    EXPECT_EQ(fs::file_size(copy), before + added);

    // Writing nothing new rewrites the same file.
    const std::string bytes = OrvoTest::ReadFile(copy);
    // An empty list rewrites the file with identical bytes, and it still runs.
    WriteResourcesCopy(copy, copy, {});
    EXPECT_EQ(OrvoTest::ReadFile(copy), bytes);
    EXPECT_EQ(OrvoTest::RunTool({copy, "--version"}).ExitCode, 0);
}

TEST(ResourceBundle, DamagedCopiesGiveClearErrors)
{
    const std::string good = CopyWithResources({Entry("INFOLICENZA", DescriptorBytes("{}")), Entry("B", "bbbb")});
    const std::string bytes = OrvoTest::ReadFile(good);
    // The bundle's data starts at programSize, and the footer is the last
    // kResourceBundleFooterSize bytes.
    const std::size_t programSize = fs::file_size(BareSetupExe());
    const std::size_t footerAt = bytes.size() - kResourceBundleFooterSize;

    struct TCase {
        const char* What;
        std::function<std::string(std::string)> Damage;
        const char* MessagePart;
    };
    // XOR with 0x5A always changes the byte, whatever its value.
    auto flip = [](std::size_t at) {
        return [at](std::string b) {
            b[at] = static_cast<char>(b[at] ^ 0x5A);
            return b;
        };
    };
    // Footer offsets are +0 for the version, +4 for the count and +16 for the data size. The
    // footer CRC would also fail when the version changes, yet the message names the version.
    // footerAt - 10 falls in the last index entry. programSize + 5 falls inside the 6-byte
    // INFOLICENZA descriptor.
    const std::vector<TCase> cases = {
        {"cut by one byte", [](std::string b) { return b.substr(0, b.size() - 1); }, "without a resource footer"},
        {"cut by the footer", [&](std::string b) { return b.substr(0, footerAt); }, "without a resource footer"},
        {"cut inside the program", [&](std::string b) { return b.substr(0, programSize / 2); }, "cut short"},
        {"footer zeroed",
         [&](std::string b) { return b.replace(footerAt, kResourceBundleFooterSize, kResourceBundleFooterSize, '\0'); },
         "without a resource footer"},
        {"data size changed", flip(footerAt + 16), "footer does not match"},
        {"entry count changed", flip(footerAt + 4), "footer does not match"},
        {"version changed", flip(footerAt), "unsupported format version"},
        {"index byte changed", flip(footerAt - 10), "index does not match"},
        {"data byte changed", flip(programSize + 5), "INFOLICENZA does not match its checksum"},
    };
    const std::string damaged = OrvoTest::TestTmp() + "/damaged";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        OrvoTest::WriteFile(damaged, c.Damage(bytes));
        ExpectDamaged(damaged, c.MessagePart);
        // A damaged source is never used to write a copy; the target stays as it was.
        const std::string target = OrvoTest::TestTmp() + "/target";
        OrvoTest::WriteFile(target, "old");
        EXPECT_THROW(WriteResourcesCopy(damaged, target, {Entry("X", "x")}), EResourceError);
        EXPECT_EQ(OrvoTest::ReadFile(target), "old");
    }
}

TEST(ResourceBundle, ImplausibleNumbersInTheIndexAreRefused)
{
    // The crafted file is a plain prefix, then these 10 data bytes, then the index and the footer.
    const std::string data = "0123456789";
    struct TCase {
        const char* What;
        std::uint32_t Version;
        std::uint32_t Count;
        std::vector<TRawIndexEntry> Entries;
        std::uint64_t IndexSizeDelta;  // added to the real index size in the footer
        std::uint64_t DataSize;
        const char* MessagePart;
        std::string IndexTail = {};     // bytes appended to the index
    };
    // Each case breaks one number. An empty entry is RT_RCDATA, name A, offset 0, size 0. Offset
    // 11 passes the 10 data bytes, and offset 4 with size 7 ends at 11. Size ~0 from offset 4
    // would wrap. The 40-byte name leaves room for only one entry although the count says 2. Name
    // length 500 points past the index. The duplicate names differ only in case.
    const std::vector<TCase> cases = {
        {"unknown version", 2, 1, {{}}, 0, 10, "unsupported format version 2"},
        {"absurd count", 1, 0x7FFFFFFF, {{}}, 0, 10, "implausible entry count"},
        {"index larger than the file", 1, 1, {{}}, 1000, 10, "larger than the file"},
        {"data larger than the file", 1, 1, {{}}, 0, 1 << 20, "larger than the file"},
        {"huge sizes that would wrap", 1, 1, {{}}, 0, ~std::uint64_t(0) - 20, "larger than the file"},
        {"offset past the data", 1, 1, {{RT_RCDATA, "A", 11, 0}}, 0, 10, "lies outside the data"},
        {"size past the data", 1, 1, {{RT_RCDATA, "A", 4, 7}}, 0, 10, "lies outside the data"},
        {"size that wraps", 1, 1, {{RT_RCDATA, "A", 4, ~std::uint64_t(0)}}, 0, 10, "lies outside the data"},
        {"empty name", 1, 1, {{RT_RCDATA, "", 0, 1}}, 0, 10, "does not fit"},
        {"name length past the index", 1, 1, {{RT_RCDATA, "A", 0, 1, 500}}, 0, 10, "runs past the end"},
        {"name with NUL", 1, 1, {{RT_RCDATA, std::string("A\0B", 3), 0, 1}}, 0, 10, "NUL"},
        {"count larger than the index", 1, 2, {{RT_RCDATA, std::string(40, 'L'), 0, 1}}, 0, 10, "entry 2 runs past"},
        {"bytes left in the index", 1, 1, {{RT_RCDATA, "A", 0, 1}}, 0, 10, "unused bytes", "zz"},
        {"duplicate name", 1, 2, {{RT_RCDATA, "Name", 0, 1}, {RT_RCDATA, "NAME", 1, 1}}, 0, 10, "appears twice"},
    };
    const std::string file = OrvoTest::TestTmp() + "/crafted";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::string index = RawIndex(c.Entries, data) + c.IndexTail;
        // IndexSizeDelta changes only the size the footer claims; the index bytes and their CRC
        // stay correct.
        const std::uint64_t indexSize = index.size() + c.IndexSizeDelta;
        OrvoTest::WriteFile(file, "plain prefix " + data + index + RawFooter(c.Version, c.Count, indexSize, c.DataSize, index));
        ExpectDamaged(file, c.MessagePart);
    }

    // The same builder with sound numbers gives a readable bundle, so the cases above fail only
    // on what they change.
    const std::string index = RawIndex({{RT_RCDATA, "A", 0, 4}, {RT_RCDATA, "B", 4, 6}}, data);
    OrvoTest::WriteFile(file, "plain prefix " + data + index + RawFooter(1, 2, index.size(), 10, index));
    const auto read = ReadResources(file);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Bytes, "0123");
    EXPECT_EQ(read[1].Bytes, "456789");
}

TEST(ResourceBundle, FailedWritesLeaveTheTargetUntouched)
{
    const std::string target = OrvoTest::TestTmp() + "/out/setup";
    OrvoTest::WriteFile(target, "previous contents");

    // Both names are refused before anything is written.
    EXPECT_THROW(WriteResourcesCopy(BareSetupExe(), target, {Entry("", "x")}), EResourceError);
    EXPECT_THROW(WriteResourcesCopy(BareSetupExe(), target, {Entry(std::string(2000, 'N'), "x")}), EResourceError);
    EXPECT_THROW(WriteResourcesCopy(OrvoTest::TestTmp() + "/no-such-source", target, {}), EResourceError);
    EXPECT_EQ(OrvoTest::ReadFile(target), "previous contents");

    // A missing target folder is not created, and the write throws.
    EXPECT_THROW(WriteResourcesCopy(BareSetupExe(), OrvoTest::TestTmp() + "/no-such-folder/setup", {}), EResourceError);

    // Nothing but the target is left in its folder.
    std::vector<std::string> names;
    // The failed writes left no temporary files beside the target.
    for (const auto& item : fs::directory_iterator(OrvoTest::TestTmp() + "/out"))
        names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"setup"});
}

// Looking one resource up reads that entry's bytes only: a setup carrying tens of megabytes
// beside its descriptor reads the descriptor alone, and a damaged neighbour does not matter.
TEST(ResourceBundle, LookingUpOneResourceReadsOnlyThatEntry)
{
    // BIG comes first in the data, so programSize + 100 lies inside its 4096 bytes.
    const std::string file = CopyWithResources({Entry("BIG", std::string(4096, 'x')), Entry("KEYS", "k1")});
    std::string bytes = OrvoTest::ReadFile(file);
    const std::size_t programSize = fs::file_size(BareSetupExe());
    bytes[programSize + 100] ^= 0x5A; // inside BIG
    OrvoTest::WriteFile(file, bytes);

    // The lookup ignores case and reads KEYS despite the damaged BIG; FindResource gives nullopt
    // for a missing name, where LoadResource throws.
    EXPECT_EQ(FindResource(file, RT_RCDATA, "keys"), std::optional<std::string>("k1"));
    EXPECT_EQ(FindResource(file, RT_RCDATA, "MISSING"), std::nullopt);
    EXPECT_THROW(LoadResource(file, RT_RCDATA, "MISSING"), EResourceError);
    // Looking up BIG itself checks its checksum and throws.
    EXPECT_THROW(FindResource(file, RT_RCDATA, "BIG"), EResourceError);
    // Reading every entry reaches BIG's bad checksum and throws.
    EXPECT_THROW(ReadResources(file), EResourceError);
}
