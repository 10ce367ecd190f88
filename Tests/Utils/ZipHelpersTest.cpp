/*
 * Tests the ZIP helpers end to end: packing a folder tree, unpacking with UnzipAll, listing
 * entries, and rewriting or appending to an archive while taking over entries from an earlier one.
 * ZipFiles and ZipFilesAnew share one parameterised suite, so every packing case runs once per
 * function. The helpers and the test talk only through the cancel event, which TCancelRecorder
 * splits into polls (counted, optionally answered with a stop) and reports (recorded with their
 * message). MakeZipWithPython builds archives whose entry names, modes and methods are exactly as
 * given, including names no packer here would write, and ListTree compares unpacked trees with
 * their sources.
 */
#include "Utils/ZipHelpers.h"

#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"
#include "Base/Exceptions.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

// Records what a ZIP helper tells its owner through the cancel event; answers "stop" from the
// stopAtAsk-th poll on (0: never).
struct TCancelRecorder {
    // Counts polls only; reports never raise it, so tests can check how often a helper asked
    // before each step.
    int Asks = 0;
    // 0 means never stop; for example 2 lets the first poll continue and answers stop on the
    // second and on every poll after it.
    int StopAtAsk = 0;
    // Reports and Messages grow together, one pair per report, so index i of one matches index i
    // of the other.
    std::vector<TOpCancel> Reports;
    std::vector<std::string> Messages;

    // The returned function captures this, so the recorder must outlive every call made through
    // the event.
    TACstCancelEvent Event()
    {
        return [this](bool& cancel, TOpCancel& op, const std::exception* e) {
            // A call with cancel unset, opcNone and no exception is taken as a poll; any other
            // combination is the helper reporting an error or a stop to its owner.
            if (!cancel && op == TOpCancel::opcNone && e == nullptr) {
                ++Asks;
                // Uses >= rather than == so that once the threshold is reached, each later poll
                // also answers stop.
                if (StopAtAsk > 0 && Asks >= StopAtAsk) {
                    cancel = true;
                    op = TOpCancel::opcStop;
                }
                // Returning here keeps polls out of Reports, so an empty Reports means nothing but
                // polls happened.
                return;
            }
            Reports.push_back(op);
            // An empty string stands for a report that carried no exception, so Messages stays
            // aligned with Reports.
            Messages.push_back(e ? e->what() : "");
        };
    }
    bool ReportedError() const
    {
        // True when any report, wherever it is in the sequence, carried opcError.
        return std::find(Reports.begin(), Reports.end(), TOpCancel::opcError) != Reports.end();
    }
    std::string AllMessages() const
    {
        // Joins the messages one per line for the failure text streamed after ASSERT and EXPECT.
        std::string all;
        for (const auto& m : Messages)
            all += m + "\n";
        return all;
    }
};

// One entry for MakeZipWithPython; with a link mode such as 0120777 the Data becomes the link
// target and with 040755 the entry is a folder. Stored picks ZIP_STORED over deflate, so the Data
// appears byte for byte inside the archive.
struct TZipEntryDef {
    std::string Name;
    std::string Data;
    unsigned Mode = 0100644; // Unix type and permission bits
    bool Stored = false;
};

// Quotes s as a JSON string, escaping only quotes and backslashes; for example the name
// ..\evil.txt becomes "..\\evil.txt", so json.loads on the Python side gives back the same
// backslash.
std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Writes an archive with exactly these entries, names as given, using Python's zipfile; throws
// (failing the test) when it cannot.
void MakeZipWithPython(const std::string& path, const std::vector<TZipEntryDef>& entries)
{
    // Builds one JSON array of {name, data, mode, stored} objects that travels to the script as a
    // single command-line argument.
    std::string json = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        json += (i ? "," : "") + std::string("{\"name\":") + JsonString(e.Name) + ",\"data\":" + JsonString(e.Data) +
                ",\"mode\":" + std::to_string(e.Mode) + ",\"stored\":" + (e.Stored ? "true" : "false") + "}";
    }
    json += "]";
    // create_system 3 marks each entry as Unix-made, so readers take the high 16 bits of
    // external_attr as the Unix type and permissions; ZipInfo keeps names such as ../evil.txt or
    // /tmp/... as given.
    const std::string script = R"(
import sys, json, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for e in json.loads(sys.argv[2]):
        zi = zipfile.ZipInfo(e['name'])
        zi.create_system = 3
        zi.external_attr = e['mode'] << 16
        zi.compress_type = zipfile.ZIP_STORED if e['stored'] else zipfile.ZIP_DEFLATED
        z.writestr(zi, e['data'].encode())
)";
    // Debian's interpreter starts faster than a wrapper found earlier in PATH.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // Archive path and JSON go as separate arguments, so neither passes through a shell.
    const TToolResult r = RunTool({python, "-c", script, path, json});
    // Both the exit code and the archive's existence are checked, so a script that exits 0 without
    // writing still fails the test.
    if (r.ExitCode != 0 || !fs::exists(path))
        throw std::runtime_error("python3 could not write " + path + ": " + r.Output);
}

// Lists every path below folder, relative and with forward slashes, folders ending in "/", sorted
// so that two trees compare as plain vectors; a missing folder gives an empty list.
std::vector<std::string> ListTree(const std::string& folder)
{
    std::vector<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string rel = fs::relative(e.path(), folder).generic_string();
        // A link to a folder is listed without the slash, so a link and a real folder of the same
        // name compare unequal.
        if (e.is_directory() && !e.is_symlink())
            rel += "/";
        names.push_back(rel);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsExecutable(const std::string& path)
{
    // Only the owner's execute bit is checked, the one that the packers and unpackers are expected
    // to carry over.
    return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// A small application tree: nested files, a hidden file, an executable, an empty folder.
std::string MakeAppTree()
{
    // Five files result (readme, città/perché, run.sh, conf.ini, big.bin), which is the count and
    // update map the packing tests expect; empty/deeper holds only folders, and the returned root
    // ends in "/".
    const std::string root = TestDir() + "/src/";
    WriteFile(root + "app/readme.txt", "leggimi\n");
    WriteFile(root + "app/città/perché.txt", "sì");
    WriteFile(root + "app/bin/run.sh", "#!/bin/sh\necho ok\n");
    // Sets 0755 on run.sh, while the other files keep WriteFile's default mode, so the executable
    // check on unpacking has a positive and a negative case.
    fs::permissions(root + "app/bin/run.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    WriteFile(root + "app/.hidden/conf.ini", "[x]\n");
    // 300000 'z' plus "end" gives the 300003 bytes expected in the update map and a file large
    // enough to be deflated.
    WriteFile(root + "app/data/big.bin", std::string(300000, 'z') + "end");
    fs::create_directories(root + "app/empty/deeper");
    return root;
}

} // namespace

// ZipFiles and ZipFilesAnew keep one contract: each test below runs with both.
struct TPackFunction {
    // Shown in test names and in gtest's parameter output through PrintTo.
    const char* Name;
    // Arguments in order: archive path, list of files, folders and patterns, root that entry names
    // are made relative to, update event (name, bytes), end event, cancel event, and the count of
    // packed files as output.
    bool (*Pack)(const std::string&, const std::vector<std::string>&, const std::string&, const TZipUpdateEvent&,
                 const TZipEndEvent&, const TACstCancelEvent&, int&);
};
// Without this overload gtest would print the parameter as raw bytes; it prints the name instead.
void PrintTo(const TPackFunction& AFunction, std::ostream* AOut) { *AOut << AFunction.Name; }
class Packing : public ::testing::TestWithParam<TPackFunction> {};
// The name generator gives test names ending in /Libzip and /Anew rather than numeric indexes.
INSTANTIATE_TEST_SUITE_P(ZipFiles, Packing,
                         ::testing::Values(TPackFunction{"Libzip", &ZipFiles}, TPackFunction{"Anew", &ZipFilesAnew}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_P(Packing, PackedTreePassesInfoZipTestAndRoundTrips)
{
    const std::string root = MakeAppTree();
    const std::string archive = TestDir() + "/out/app.zip";
    fs::create_directories(TestDir() + "/out");

    std::map<std::string, std::int64_t> updates;
    int ends = 0;
    int count = -1;
    TCancelRecorder cancel;
    // Update names are relative to root, so root must be a prefix of every listed path.
    ASSERT_TRUE(GetParam().Pack(archive, {root + "app/", root + "app/*.*"}, root,
                         [&](const std::string& name, std::int64_t bytes) { updates[name] = bytes; },
                         [&] { ++ends; }, cancel.Event(), count))
        << cancel.AllMessages();
    EXPECT_FALSE(cancel.ReportedError());
    EXPECT_EQ(count, 5);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(updates, (std::map<std::string, std::int64_t>{{"app/readme.txt", 8},
                                                            {"app/città/perché.txt", 3},
                                                            {"app/bin/run.sh", 18},
                                                            {"app/.hidden/conf.ini", 4},
                                                            {"app/data/big.bin", 300003}}));
    // Five polls for five files shows that folders are packed without asking.
    EXPECT_EQ(cancel.Asks, 5); // asked once before each file

    const TToolResult test = RunTool({"unzip", "-t", archive});
    EXPECT_EQ(test.ExitCode, 0) << test.Output;
    const TToolResult names = RunTool({"unzip", "-Z1", archive});
    ASSERT_EQ(names.ExitCode, 0) << names.Output;
    for (const char* expected : {"app/\n", "app/empty/deeper/\n", "app/bin/run.sh\n", "app/.hidden/conf.ini\n"})
        EXPECT_NE(names.Output.find(expected), std::string::npos) << expected << " missing in\n" << names.Output;
    // Any entry name holding the test folder would mean the root was not stripped from the stored
    // names.
    EXPECT_EQ(names.Output.find(TestDir()), std::string::npos) << "absolute names stored";

    // Info-ZIP restores the executable bit from the entry's attributes...
    const std::string byUnzip = TestDir() + "/byunzip";
    // Info-ZIP is the outside reader here; success means the stored attributes carry the Unix mode
    // bits.
    ASSERT_EQ(RunTool({"unzip", "-q", archive, "-d", byUnzip}).ExitCode, 0);
    EXPECT_TRUE(IsExecutable(byUnzip + "/app/bin/run.sh"));
    EXPECT_FALSE(IsExecutable(byUnzip + "/app/readme.txt"));

    // ...and so does UnzipAll, with every file, folder and byte back.
    const std::string back = TestDir() + "/back/";
    int entries = 0, unzipped = 0;
    ASSERT_TRUE(UnzipAll(archive, back, entries, nullptr, nullptr, cancel.Event(), unzipped)) << cancel.AllMessages();
    EXPECT_EQ(unzipped, 5);
    // Equal trees means both empty folders and the dot-folder come back, not only the files.
    EXPECT_EQ(ListTree(back), ListTree(root));
    EXPECT_EQ(ReadFile(back + "app/città/perché.txt"), "sì");
    EXPECT_EQ(ReadFile(back + "app/data/big.bin"), ReadFile(root + "app/data/big.bin"));
    EXPECT_TRUE(IsExecutable(back + "app/bin/run.sh"));
    EXPECT_FALSE(IsExecutable(back + "app/readme.txt"));
}

// The pattern *.txt is matched in every folder below app/, so città/perché.txt is taken while
// conf.ini and run.sh are not; with root app/ the names lose that prefix.
TEST_P(Packing, NarrowPatternTakesOnlyMatchingFilesBelowTheFolder)
{
    const std::string root = MakeAppTree();
    const std::string archive = TestDir() + "/txt.zip";
    int count = 0;
    TCancelRecorder cancel;
    ASSERT_TRUE(GetParam().Pack(archive, {root + "app/*.txt"}, root + "app/", nullptr, nullptr, cancel.Event(), count))
        << cancel.AllMessages();
    EXPECT_EQ(count, 2);
    std::vector<std::string> names;
    ListZipEntries(archive, "", names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"città/perché.txt", "readme.txt"}));
}

// An empty list is success: count is reset from 7 to 0, no archive is created, and neither event
// nor poll is called.
TEST_P(Packing, EmptyListIsTrueAndWritesNoArchive)
{
    const std::string archive = TestDir() + "/none.zip";
    int count = 7;
    int updates = 0, ends = 0;
    TCancelRecorder cancel;
    EXPECT_TRUE(GetParam().Pack(archive, {}, TestDir() + "/", [&](const std::string&, std::int64_t) { ++updates; },
                         [&] { ++ends; }, cancel.Event(), count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(fs::exists(archive));
    // The sum is zero only if updates, ends and polls are each zero, since none can go negative.
    EXPECT_EQ(updates + ends + cancel.Asks, 0);
    EXPECT_TRUE(cancel.Reports.empty());
}

TEST_P(Packing, BadListsAreReportedAsErrorsNotThrown)
{
    const std::string root = MakeAppTree();
    // Each case must end with exactly one opcError report carrying a non-empty message and no
    // archive on disk.
    struct TCase {
        const char* What;
        std::vector<std::string> Files;
    } cases[] = {
        {"missing file", {root + "app/nothing.txt"}},
        {"file outside the root", {TestDir() + "/elsewhere.txt"}},
        {"pattern in a missing folder", {root + "gone/*.*"}},
    };
    // The outside file is created before the loop, so that case fails because it lies outside the
    // root and not because it is missing.
    WriteFile(TestDir() + "/elsewhere.txt", "x");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string archive = TestDir() + "/bad.zip";
        int count = -1;
        TCancelRecorder cancel;
        EXPECT_FALSE(GetParam().Pack(archive, c.Files, root + "app/", nullptr, nullptr, cancel.Event(), count));
        ASSERT_EQ(cancel.Reports.size(), 1u);
        EXPECT_EQ(cancel.Reports[0], TOpCancel::opcError);
        EXPECT_FALSE(cancel.Messages[0].empty());
        EXPECT_FALSE(fs::exists(archive));
    }
}

// StopAtAsk 2 lets the first file be packed (one update) and stops at the second poll; a stop is
// not an error, so nothing is reported, count drops to 0 and the end event is never called.
TEST_P(Packing, StopRequestEndsWithoutArchiveAndWithoutError)
{
    const std::string root = MakeAppTree();
    const std::string archive = TestDir() + "/stopped.zip";
    // An existing archive of this name must come out unchanged, so the stopped pack may not
    // replace it.
    WriteFile(archive, "previous archive");
    int count = -1;
    int updates = 0, ends = 0;
    TCancelRecorder cancel;
    cancel.StopAtAsk = 2;
    EXPECT_FALSE(GetParam().Pack(archive, {root + "app/*"}, root, [&](const std::string&, std::int64_t) { ++updates; },
                          [&] { ++ends; }, cancel.Event(), count));
    EXPECT_EQ(cancel.Asks, 2);
    EXPECT_TRUE(cancel.Reports.empty()) << cancel.AllMessages();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ReadFile(archive), "previous archive");
    // No temporary archive left beside it.
    for (const auto& name : ListTree(TestDir()))
        EXPECT_EQ(name.find("stopped.zip."), std::string::npos) << name;
}

// Links are packed as links: the update for lib/libx.so is 9, the length of its target
// "libx.so.1", not the 3 bytes of the file it leads to.
TEST_P(Packing, SymbolicLinksAreStoredAsLinks)
{
    const std::string root = TestDir() + "/src/";
    WriteFile(root + "lib/libx.so.1", "ELF");
    fs::create_symlink("libx.so.1", root + "lib/libx.so");
    WriteFile(TestDir() + "/secret.txt", "outside");
    // From src/lib, ../../secret.txt leads to TestDir()/secret.txt, outside the packed root.
    fs::create_symlink("../../secret.txt", root + "lib/escape");
    const std::string archive = TestDir() + "/links.zip";
    int count = 0;
    std::map<std::string, std::int64_t> updates;
    TCancelRecorder cancel;
    ASSERT_TRUE(GetParam().Pack(archive, {root + "lib/libx.so.1", root + "lib/libx.so"}, root,
                         [&](const std::string& name, std::int64_t bytes) { updates[name] = bytes; }, nullptr,
                         cancel.Event(), count))
        << cancel.AllMessages();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(updates, (std::map<std::string, std::int64_t>{{"lib/libx.so.1", 3}, {"lib/libx.so", 9}}));
    const TToolResult test = RunTool({"unzip", "-t", archive});
    EXPECT_EQ(test.ExitCode, 0) << test.Output;
    const std::string back = TestDir() + "/back/";
    int entries = 0, unzipped = 0;
    ASSERT_TRUE(UnzipAll(archive, back, entries, nullptr, nullptr, cancel.Event(), unzipped)) << cancel.AllMessages();
    ASSERT_TRUE(fs::is_symlink(back + "lib/libx.so"));
    EXPECT_EQ(fs::read_symlink(back + "lib/libx.so").string(), "libx.so.1");
    // Reading through the restored link gives the target's bytes, so the relative target still
    // resolves after unpacking.
    EXPECT_EQ(ReadFile(back + "lib/libx.so"), "ELF");

    // A packed link that leads out of the folder is refused when unpacked.
    const std::string archive2 = TestDir() + "/escape.zip";
    // Packing a link that leads outside is allowed; only unpacking refuses it.
    ASSERT_TRUE(GetParam().Pack(archive2, {root + "lib/escape"}, root, nullptr, nullptr, cancel.Event(), count));
    TCancelRecorder refused;
    EXPECT_FALSE(UnzipAll(archive2, TestDir() + "/back2/", entries, nullptr, nullptr, refused.Event(), unzipped));
    EXPECT_TRUE(refused.ReportedError());
    // symlink_status also catches a dangling link, so this proves no link was created at all.
    EXPECT_FALSE(fs::exists(fs::symlink_status(TestDir() + "/back2/lib/escape")));
}

// An archive written by Info-ZIP's zip, run in src with ".", so names are relative and include
// folder entries; the expected entry count comes from unzip -Z1, one name per line.
TEST(UnzipAll, InfoZipArchiveWithNestedEmptyFoldersUnpacksFully)
{
    const std::string src = TestDir() + "/src/";
    WriteFile(src + "top.txt", "top");
    WriteFile(src + "a/b/c/deep.txt", "deep");
    fs::create_directories(src + "a/empty1/empty2");
    fs::create_directories(src + "only/dirs/here");
    WriteFile(src + "a/b/tool", "#!/bin/sh\n");
    fs::permissions(src + "a/b/tool", fs::perms::owner_exec, fs::perm_options::add);
    const std::string archive = TestDir() + "/info.zip";
    const TToolResult zipped = RunTool({"zip", "-r", "-q", archive, "."}, src);
    ASSERT_EQ(zipped.ExitCode, 0) << zipped.Output;
    const TToolResult listing = RunTool({"unzip", "-Z1", archive});
    const int expectedEntries = static_cast<int>(std::count(listing.Output.begin(), listing.Output.end(), '\n'));

    const std::string target = TestDir() + "/target/";
    int entries = -1, unzipped = -1, ends = 0;
    std::vector<std::pair<std::int64_t, std::string>> befores;
    std::vector<std::string> updated;
    TCancelRecorder cancel;
    // The before event is called once with the entry count and an empty info text; the update
    // event is called once per unpacked file.
    ASSERT_TRUE(UnzipAll(
        archive, target, entries, [&](std::int64_t max, const std::string& info) { befores.emplace_back(max, info); },
        [&] { ++ends; }, cancel.Event(), unzipped, [&](const std::string& name, std::int64_t) { updated.push_back(name); }))
        << cancel.AllMessages();
    EXPECT_EQ(entries, expectedEntries);
    ASSERT_EQ(befores.size(), 1u);
    EXPECT_EQ(befores[0].first, expectedEntries);
    EXPECT_EQ(befores[0].second, "");
    // Three files: top.txt, deep.txt and tool; entries also counts the folder entries, so the two
    // counts differ.
    EXPECT_EQ(unzipped, 3);
    EXPECT_EQ(updated.size(), 3u);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(ListTree(target), ListTree(src));
    EXPECT_TRUE(fs::is_directory(target + "only/dirs/here"));
    EXPECT_EQ(ReadFile(target + "a/b/c/deep.txt"), "deep");
    EXPECT_TRUE(IsExecutable(target + "a/b/tool"));
}

// Each archive puts a harmless entry first; the whole archive must be refused before anything is
// written, so good.txt must not appear either.
TEST(UnzipAll, UnsafeEntriesRefuseTheWholeArchive)
{
    struct TCase {
        const char* What;
        std::vector<TZipEntryDef> Entries;
    };
    // In the link cases the data is the link target, as laid out in TZipEntryDef.
    const std::vector<TCase> cases = {
        {"parent folder", {{"good.txt", "g"}, {"../evil.txt", "e"}}},
        {"parent inside path", {{"good.txt", "g"}, {"sub/../../evil.txt", "e"}}},
        {"absolute", {{"good.txt", "g"}, {"/tmp/orvo-evil.txt", "e"}}},
        {"backslash parent", {{"good.txt", "g"}, {"..\\evil.txt", "e"}}},
        {"backslash absolute", {{"good.txt", "g"}, {"\\evil.txt", "e"}}},
        {"drive", {{"good.txt", "g"}, {"C:/evil.txt", "e"}}},
        {"link out of the folder", {{"good.txt", "g"}, {"lnk", "../outside", 0120777}}},
        {"absolute link", {{"good.txt", "g"}, {"lnk", "/etc", 0120777}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string base = TestDir() + "/case/";
        // Each case starts from an empty base, so leftovers of one case cannot pass or fail the
        // next.
        fs::remove_all(base);
        fs::create_directories(base);
        const std::string archive = base + "bad.zip";
        MakeZipWithPython(archive, c.Entries);
        const std::string target = base + "target/";
        int entries = -1, unzipped = -1;
        TCancelRecorder cancel;
        EXPECT_FALSE(UnzipAll(archive, target, entries, nullptr, nullptr, cancel.Event(), unzipped));
        EXPECT_EQ(unzipped, 0);
        ASSERT_EQ(cancel.Reports.size(), 1u);
        EXPECT_EQ(cancel.Reports[0], TOpCancel::opcError);
        EXPECT_TRUE(ListTree(target).empty()) << "written inside the target";
        // Only the archive may remain beside the target; a file here would mean a name escaped the
        // target folder.
        EXPECT_EQ(ListTree(base), std::vector<std::string>{"bad.zip"}) << "written beside the target";
        EXPECT_FALSE(fs::exists("/tmp/orvo-evil.txt"));
    }
}

// The target already holds a link to a folder outside and a link at a file's final name.
TEST(UnzipAll, NeverWritesThroughLinksInsideTheTarget)
{
    const std::string outside = TestDir() + "/outside/";
    WriteFile(outside + "victim.txt", "precious");
    const std::string target = TestDir() + "/target/";
    fs::create_directories(target);
    fs::create_symlink(outside, target + "a");                     // a folder link on the way
    fs::create_symlink(outside + "victim.txt", target + "f.txt"); // a link at the final name

    const std::string archive = TestDir() + "/plain.zip";
    MakeZipWithPython(archive, {{"f.txt", "new"}});
    int entries = 0, unzipped = 0;
    TCancelRecorder cancel;
    ASSERT_TRUE(UnzipAll(archive, target, entries, nullptr, nullptr, cancel.Event(), unzipped)) << cancel.AllMessages();
    // The existing link at the entry's name is replaced by a regular file rather than written
    // through, so victim.txt keeps its bytes.
    EXPECT_FALSE(fs::is_symlink(target + "f.txt")); // the link itself was replaced
    EXPECT_EQ(ReadFile(target + "f.txt"), "new");
    EXPECT_EQ(ReadFile(outside + "victim.txt"), "precious");

    const std::string through = TestDir() + "/through.zip";
    // Both names go through the folder link a; the archive is refused, and not even x.txt, which
    // would be a new file outside, is created.
    MakeZipWithPython(through, {{"a/x.txt", "x"}, {"a/victim.txt", "overwritten"}});
    TCancelRecorder refused;
    EXPECT_FALSE(UnzipAll(through, target, entries, nullptr, nullptr, refused.Event(), unzipped));
    EXPECT_TRUE(refused.ReportedError());
    EXPECT_FALSE(fs::exists(outside + "x.txt"));
    EXPECT_EQ(ReadFile(outside + "victim.txt"), "precious");
}

// Existing files are replaced, even one that is read-only for its owner, and files not in the
// archive are left alone.
TEST(UnzipAll, ReplacesExistingFilesAndKeepsThemOnADamagedEntry)
{
    const std::string target = TestDir() + "/target/";
    WriteFile(target + "conf/settings.ini", "old settings");
    WriteFile(target + "readonly.txt", "old");
    fs::permissions(target + "readonly.txt", fs::perms::owner_read);
    WriteFile(target + "untouched.txt", "stays");

    const std::string archive = TestDir() + "/new.zip";
    MakeZipWithPython(archive, {{"conf/settings.ini", "new settings"}, {"readonly.txt", "new", 0100444}});
    int entries = 0, unzipped = 0;
    TCancelRecorder cancel;
    ASSERT_TRUE(UnzipAll(archive, target, entries, nullptr, nullptr, cancel.Event(), unzipped)) << cancel.AllMessages();
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(unzipped, 2);
    EXPECT_EQ(ReadFile(target + "conf/settings.ini"), "new settings");
    EXPECT_EQ(ReadFile(target + "readonly.txt"), "new");
    EXPECT_EQ(ReadFile(target + "untouched.txt"), "stays");

    // A stored entry with one byte changed fails its checksum: the error is reported and the
    // existing file is left whole, not half-written.
    const std::string damaged = TestDir() + "/damaged.zip";
    // Stored, so the payload lies uncompressed in the archive and can be located and changed with
    // a plain find.
    const std::string payload(5000, 'P');
    MakeZipWithPython(damaged, {{"conf/settings.ini", payload, 0100644, true}});
    std::string bytes = ReadFile(damaged);
    const std::size_t at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos);
    // Changes one byte in the middle of the data; sizes stay valid, so only the CRC check can
    // catch it.
    bytes[at + 2500] = 'Q';
    WriteFile(damaged, bytes);
    TCancelRecorder broken;
    EXPECT_FALSE(UnzipAll(damaged, target, entries, nullptr, nullptr, broken.Event(), unzipped));
    EXPECT_TRUE(broken.ReportedError());
    EXPECT_EQ(ReadFile(target + "conf/settings.ini"), "new settings");
    // Only settings.ini left in conf/ means the partly unpacked data went to a temporary that was
    // removed, and the old file was never opened for writing.
    EXPECT_EQ(ListTree(target + "conf/"), std::vector<std::string>{"settings.ini"}); // no temporary left
}

// An empty archive gives false without a report; a missing file or one that is no archive gives
// false with an error report.
TEST(UnzipAll, EmptyMissingAndStoppedArchivesGiveFalse)
{
    const std::string empty = TestDir() + "/empty.zip";
    MakeZipWithPython(empty, {});
    int entries = -1, unzipped = -1, ends = 0;
    TCancelRecorder quiet;
    EXPECT_FALSE(UnzipAll(empty, TestDir() + "/t1/", entries, nullptr, [&] { ++ends; }, quiet.Event(), unzipped));
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(unzipped, 0);
    EXPECT_TRUE(quiet.Reports.empty()); // nothing to unpack is not an error

    TCancelRecorder missing;
    EXPECT_FALSE(UnzipAll(TestDir() + "/nothing.zip", TestDir() + "/t2/", entries, nullptr, nullptr, missing.Event(),
                          unzipped));
    EXPECT_TRUE(missing.ReportedError());

    TCancelRecorder notZip;
    WriteFile(TestDir() + "/text.zip", "this is not an archive");
    EXPECT_FALSE(UnzipAll(TestDir() + "/text.zip", TestDir() + "/t3/", entries, nullptr, nullptr, notZip.Event(),
                          unzipped));
    EXPECT_TRUE(notZip.ReportedError());

    const std::string three = TestDir() + "/three.zip";
    MakeZipWithPython(three, {{"1.txt", "1"}, {"2.txt", "2"}, {"3.txt", "3"}});
    TCancelRecorder stopper;
    stopper.StopAtAsk = 2;
    ends = 0;
    // StopAtAsk 2: 1.txt is unpacked and the second poll stops; entries is already 3, the end
    // event is not called and nothing is reported.
    EXPECT_FALSE(UnzipAll(three, TestDir() + "/t4/", entries, nullptr, [&] { ++ends; }, stopper.Event(), unzipped));
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(unzipped, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(stopper.Reports.empty());
    EXPECT_EQ(ListTree(TestDir() + "/t4/"), std::vector<std::string>{"1.txt"});
}

// ListZipEntries appends to what the list already holds ("kept" stays first); with prefix ~1.2/
// every occurrence is removed, as "~1.2/x~1.2/y" becoming "xy" shows; a missing archive throws
// EAcException.
TEST(ZipHelpers, ListEntriesAndCreateFolders)
{
    const std::string archive = TestDir() + "/list.zip";
    MakeZipWithPython(archive, {{"~1.2/.InstallInfo/Files.info", "f"}, {"~1.2/a/b/", "", 040755}, {"~1.2/x~1.2/y", "y"}});
    std::vector<std::string> list{"kept"};
    ListZipEntries(archive, "~1.2/", list);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", ".InstallInfo/Files.info", "a/b/", "xy"}));
    EXPECT_THROW(ListZipEntries(TestDir() + "/missing.zip", "", list), EAcException);

    // NewZip sets the archive name and OverwriteAlways; CreateZipFolders then creates, below
    // DestDir, every folder the full entry names need, including parents of files such as
    // ~1.2/.InstallInfo/.
    std::unique_ptr<TZip> zip = NewZip(archive);
    EXPECT_EQ(zip->ZipName, archive);
    EXPECT_TRUE(zip->OverwriteAlways);
    zip->DestDir = TestDir() + "/dest/";
    CreateZipFolders(*zip);
    EXPECT_EQ(ListTree(zip->DestDir), (std::vector<std::string>{"~1.2/", "~1.2/.InstallInfo/", "~1.2/a/", "~1.2/a/b/",
                                                                "~1.2/x~1.2/"}));
    // FreeZip clears the pointer it is given, and a second call on the cleared pointer does
    // nothing.
    FreeZip(zip);
    EXPECT_EQ(zip, nullptr);
    FreeZip(zip); // nothing when already empty
}

// Rewriting an archive from an earlier one: an entry named by its content (name and size equal)
// is taken over as it was stored, without reading the file again (here the file on disk was
// replaced by other bytes of the same size, and the archive keeps the earlier ones); anything
// else is packed from disk, incompressible data stored rather than deflated. An unreadable
// earlier archive only means that everything is packed anew.
TEST(ZipFiles, RewriteTakesContentNamedEntriesOverFromTheEarlierArchive)
{
    // isPristine marks names under .svn/pristine/ as named by their content, the entries
    // ZipFilesReusing may take over when name and size match.
    const std::string root = TestDir() + "/wc/";
    const std::string pristine = root + ".svn/pristine/";
    std::string noise(200000, '\0');
    // A linear congruential sequence keeping bits 16 and up of each step gives 200000 bytes that
    // do not shrink, so the base archive stores them; 50000 't' deflate well.
    unsigned seed = 7;
    for (auto& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    WriteFile(pristine + "aa/aa11.svn-base", noise);
    WriteFile(pristine + "bb/bb22.svn-base", std::string(50000, 't'));
    WriteFile(pristine + "dd/dd44.svn-base", "short");
    WriteFile(root + ".svn/wc.db", "database 1");
    const std::vector<std::string> list{root + ".svn", root + ".svn/*.*"};
    const auto isPristine = [](const std::string& name) { return name.rfind(".svn/pristine/", 0) == 0; };
    TCancelRecorder recorder;
    int count = 0, reused = 0;
    ASSERT_TRUE(ZipFiles(TestDir() + "/base.zip", list, root, nullptr, nullptr, recorder.Event(), count))
        << recorder.AllMessages();
    const TToolResult listing = RunTool({"unzip", "-v", TestDir() + "/base.zip"});
    ASSERT_EQ(listing.ExitCode, 0) << listing.Output;
    // Returns the text of the listing line before the name; the method column is part of it, so
    // find on Stored or Defl tells which one the entry used.
    const auto methodOf = [&listing](const std::string& name) {
        const std::size_t at = listing.Output.find(name);
        const std::size_t line = listing.Output.rfind('\n', at);
        return listing.Output.substr(line + 1, at - line - 1);
    };
    EXPECT_NE(methodOf("aa11.svn-base").find("Stored"), std::string::npos) << listing.Output;
    EXPECT_NE(methodOf("bb22.svn-base").find("Defl"), std::string::npos) << listing.Output;

    // The next state: same name and size with other bytes (must not be read), a new file, a
    // file gone, a same-named file of another size, a changed database.
    std::string other = noise;
    std::reverse(other.begin(), other.end());
    WriteFile(pristine + "aa/aa11.svn-base", other);
    fs::remove(pristine + "bb/bb22.svn-base");
    WriteFile(pristine + "cc/cc33.svn-base", "new content");
    WriteFile(pristine + "dd/dd44.svn-base", "longer now");
    WriteFile(root + ".svn/wc.db", "database 2");
    ASSERT_TRUE(ZipFilesReusing(TestDir() + "/next.zip", TestDir() + "/base.zip", isPristine, list, root, nullptr,
                                nullptr, recorder.Event(), count, reused))
        << recorder.AllMessages();
    // Only aa11 matches by name and size; dd44 changed size and cc33 is new, so they are packed
    // from disk, and bb22 is left out because its file is gone.
    EXPECT_EQ(reused, 1);
    const TToolResult tested = RunTool({"unzip", "-t", TestDir() + "/next.zip"});
    EXPECT_EQ(tested.ExitCode, 0) << tested.Output;
    int entries = 0, unzipped = 0;
    ASSERT_TRUE(UnzipAll(TestDir() + "/next.zip", TestDir() + "/out/", entries, nullptr, nullptr, recorder.Event(),
                         unzipped));
    const std::string out = TestDir() + "/out/.svn/";
    // The earlier noise, not the reversed bytes now on disk, shows the entry was copied from the
    // base archive without reading the file.
    EXPECT_EQ(ReadFile(out + "pristine/aa/aa11.svn-base"), noise);
    EXPECT_FALSE(fs::exists(out + "pristine/bb/bb22.svn-base"));
    EXPECT_EQ(ReadFile(out + "pristine/cc/cc33.svn-base"), "new content");
    EXPECT_EQ(ReadFile(out + "pristine/dd/dd44.svn-base"), "longer now");
    EXPECT_EQ(ReadFile(out + "wc.db"), "database 2");

    WriteFile(TestDir() + "/garbage.zip", "not an archive");
    // An unreadable base archive is neither an error nor a report: nothing is reused and every
    // file, aa11 included, is packed anew.
    ASSERT_TRUE(ZipFilesReusing(TestDir() + "/again.zip", TestDir() + "/garbage.zip", isPristine, list, root, nullptr,
                                nullptr, recorder.Event(), count, reused));
    EXPECT_EQ(reused, 0);
    EXPECT_TRUE(recorder.Reports.empty()) << recorder.AllMessages();
    ASSERT_TRUE(UnzipAll(TestDir() + "/again.zip", TestDir() + "/again/", entries, nullptr, nullptr, recorder.Event(),
                         unzipped));
    EXPECT_EQ(ReadFile(TestDir() + "/again/.svn/pristine/aa/aa11.svn-base"), other);
}

// The archive is appended to in place: its earlier bytes stay as the file's beginning and only the
// entries not taken over are written after them.
TEST(ZipFiles, AppendingKeepsTakenEntriesInPlaceAndWritesOnlyTheRestAfterThem)
{
    const std::string root = TestDir() + "/wc/";
    const std::string pristine = root + ".svn/pristine/";
    WriteFile(pristine + "aa/aa11.svn-base", std::string(200000, 'a'));
    WriteFile(pristine + "bb/bb22.svn-base", std::string(50000, 'b'));
    WriteFile(pristine + "dd/dd44.svn-base", "short");
    WriteFile(root + ".svn/wc.db", "database 1");
    fs::create_symlink("wc.db", root + ".svn/db-link");
    const std::vector<std::string> list{root + ".svn", root + ".svn/*.*"};
    const auto isPristine = [](const std::string& name) { return name.rfind(".svn/pristine/", 0) == 0; };
    const std::string archive = TestDir() + "/Update.info";
    TCancelRecorder recorder;
    int count = 0, reused = 0;
    ASSERT_TRUE(ZipFiles(archive, list, root, nullptr, nullptr, recorder.Event(), count)) << recorder.AllMessages();
    // Kept to check that the appended file still begins with exactly these bytes.
    const std::string before = ReadFile(archive);

    // Same name and size with other bytes (taken over, never read), a file gone, a new one, one
    // of another size, a changed database, a new executable file.
    WriteFile(pristine + "aa/aa11.svn-base", std::string(200000, 'X'));
    fs::remove(pristine + "bb/bb22.svn-base");
    WriteFile(pristine + "cc/cc33.svn-base", "new content");
    WriteFile(pristine + "dd/dd44.svn-base", "longer now");
    WriteFile(root + ".svn/wc.db", "database 2");
    WriteFile(root + ".svn/tool.sh", "#!/bin/sh\n");
    fs::permissions(root + ".svn/tool.sh", fs::perms::owner_exec, fs::perm_options::add);
    std::vector<std::string> written;
    EXPECT_EQ(ZipFilesAppending(archive, isPristine, list, root,
                                [&](const std::string& AName, std::int64_t) { written.push_back(AName); },
                                recorder.Event(), count, reused),
              TZipAppendResult::Appended)
        << recorder.AllMessages();
    // Only aa11 matches the earlier entry in name and size, so the one reused entry keeps its 'a'
    // bytes although 'X' bytes are on disk.
    EXPECT_EQ(reused, 1);
    // In place: the former archive is still the file's beginning, byte for byte.
    const std::string after = ReadFile(archive);
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    const TToolResult tested = RunTool({"unzip", "-t", archive});
    EXPECT_EQ(tested.ExitCode, 0) << tested.Output;
    int entries = 0, unzipped = 0;
    ASSERT_TRUE(UnzipAll(archive, TestDir() + "/out/", entries, nullptr, nullptr, recorder.Event(), unzipped))
        << recorder.AllMessages();
    const std::string out = TestDir() + "/out/.svn/";
    EXPECT_EQ(ReadFile(out + "pristine/aa/aa11.svn-base"), std::string(200000, 'a'));
    EXPECT_FALSE(fs::exists(out + "pristine/bb/bb22.svn-base"));
    EXPECT_EQ(ReadFile(out + "pristine/cc/cc33.svn-base"), "new content");
    EXPECT_EQ(ReadFile(out + "pristine/dd/dd44.svn-base"), "longer now");
    EXPECT_EQ(ReadFile(out + "wc.db"), "database 2");
    EXPECT_EQ(fs::read_symlink(out + "db-link"), "wc.db");
    EXPECT_TRUE(IsExecutable(out + "tool.sh"));

    // A stop half-way, and the leftovers of a killed append, both give back the former archive.
    const std::string appended = ReadFile(archive);
    WriteFile(root + ".svn/wc.db", "database 3");
    WriteFile(pristine + "ee/ee55.svn-base", "five");
    // The recorder is reused, so the stop point is counted from the polls already made: the second
    // poll of this call stops.
    recorder.StopAtAsk = recorder.Asks + 2;
    EXPECT_EQ(ZipFilesAppending(archive, isPristine, list, root, nullptr, recorder.Event(), count, reused),
              TZipAppendResult::Stopped);
    EXPECT_EQ(ReadFile(archive), appended);
    recorder.StopAtAsk = 0;
    // The base size is taken before junk is appended, and restoring to it truncates the junk,
    // giving back the archive as it was after the first append.
    const std::int64_t baseSize = ZipAppendBaseSize(archive);
    WriteFile(TestDir() + "/junk", std::string(100000, 'j'));
    ASSERT_EQ(RunTool({"sh", "-c", "cat \"$0\" >> \"$1\"", TestDir() + "/junk", archive}).ExitCode, 0);
    RestoreZipAppendBase(archive, baseSize);
    EXPECT_EQ(ReadFile(archive), appended);
    // The stop may or may not be reported, but if it is, it is a single opcStop and never an
    // error.
    EXPECT_TRUE(recorder.Reports.empty() || recorder.Reports == std::vector<TOpCancel>{TOpCancel::opcStop})
        << recorder.AllMessages();
}

// An append is refused with NotPossible, leaving the file as it was, when nothing would be taken
// over, when the end record is followed by a comment, and when the file is no archive.
TEST(ZipFiles, AppendingRefusesWhatIsNoPlainArchiveOrMostlyUnusedBytes)
{
    const std::string root = TestDir() + "/wc/";
    WriteFile(root + "a.txt", std::string(5000, 'a'));
    const std::vector<std::string> list{root + "a.txt"};
    TCancelRecorder recorder;
    int count = 0, reused = 0;
    // Nothing taken over: every byte of the archive would be unused.
    const std::string archive = TestDir() + "/plain.zip";
    ASSERT_TRUE(ZipFiles(archive, list, root, nullptr, nullptr, recorder.Event(), count));
    const std::string plain = ReadFile(archive);
    // With nothing taken over, every earlier byte would become unused, so a full rewrite is left
    // to the caller.
    EXPECT_EQ(ZipFilesAppending(archive, [](const std::string&) { return false; }, list, root, nullptr,
                                recorder.Event(), count, reused),
              TZipAppendResult::NotPossible);
    EXPECT_EQ(ReadFile(archive), plain);
    // An archive with a comment after its end record, and a file that is no archive.
    const std::string commented = TestDir() + "/commented.zip";
    // Python writes the comment after the end record, which is enough to make the append refuse
    // the archive.
    ASSERT_EQ(RunTool({"/usr/bin/python3", "-c",
                       "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                       "    z.writestr('a.txt', 'a')\n    z.comment = b'note'\n",
                       commented})
                  .ExitCode,
              0);
    WriteFile(TestDir() + "/garbage.zip", "not an archive at all, not even close");
    for (const std::string& path : {commented, TestDir() + "/garbage.zip"}) {
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(ZipFilesAppending(path, [](const std::string&) { return true; }, list, root, nullptr,
                                    recorder.Event(), count, reused),
                  TZipAppendResult::NotPossible)
            << path;
        EXPECT_EQ(ReadFile(path), bytes) << path;
    }
    // None of the refusals produced a report, so NotPossible is given back without an error.
    EXPECT_TRUE(recorder.Reports.empty()) << recorder.AllMessages();
}
