/*
 * Checks WriteDesktopEntry, ReadDesktopEntry and DeleteDesktopEntry against files in the per-test
 * folders. Entries with awkward text must survive a round trip and pass desktop-file-validate.
 * Exec quoting is compared with one literal line. A link at the target name is replaced, never
 * written through, and the file modes depend on Launcher. Invalid input and missing or foreign
 * files are refused, and ownership can be given to another user when running as root.
 */
#include "Platform/DesktopEntry.h"
#include "Platform/SystemPaths.h"

#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace OrvoStore::Platform;
using namespace OrvoTest;

namespace {

// ProgramsMenuFolder() is joined without a separator, so its value is used as ending in "/".
std::string MenuFolder() { return ProgramsMenuFolder() + "Applicazioni Orvo/"; }

// desktop-file-validate's verdict: empty when it accepts the file, else what it says.
std::string ValidatorComplaints(const std::string& file)
{
    const OrvoTest::TToolResult r = OrvoTest::RunTool({"desktop-file-validate", file});
    if (r.ExitCode < 0)
        return "desktop-file-validate cannot be started: " + r.Output;
    // Three outcomes: the tool could not start (negative exit), it accepted (""), or it rejected
    // (its output and exit code). Any complaint therefore shows up in the EXPECT_EQ failure
    // message.
    return r.ExitCode == 0 ? std::string() : r.Output + " (exit " + std::to_string(r.ExitCode) + ")";
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(DesktopEntry, AwkwardNamesAndArgumentsAreAcceptedAndReadBack)
{
    TDesktopEntry entry;
    entry.Name = "Calcolo è più bello";
    // A leading space, a newline, a tab and a backslash in Comment must be escaped on write and
    // restored on read.
    entry.Comment = " spazio iniziale\nseconda riga\tcon tab \\ e barra";
    // Covers a quote, "$", "%", a backtick, an empty argument, a tab, ";", a newline and an
    // apostrophe, next to paths with spaces and non-ASCII letters.
    entry.Exec = {"/opt/Orvo/Calcolo Più/calc è", "arg with \"quotes\"", "dollar $HOME", "back\\slash",
                  "100%", "plain", "tick`s", "", "tab\there", "semi;colon", "new\nline", "it's"};
    entry.Path = "/opt/Orvo/Calcolo Più/";
    entry.Icon = "/opt/Orvo/Calcolo Più/icona.png";
    const std::string file = MenuFolder() + "Calcolo è più bello.desktop";

    ASSERT_TRUE(WriteDesktopEntry(file, entry));
    EXPECT_EQ(ValidatorComplaints(file), "");

    TDesktopEntry back;
    ASSERT_TRUE(ReadDesktopEntry(file, back));
    EXPECT_EQ(back.Name, entry.Name);
    EXPECT_EQ(back.Comment, entry.Comment);
    // Compared as vectors, so argument boundaries, including the empty argument, must survive.
    EXPECT_EQ(back.Exec, entry.Exec);
    EXPECT_EQ(back.Path, entry.Path);
    EXPECT_EQ(back.Icon, entry.Icon);
}

TEST(DesktopEntry, ExecQuotingFollowsTheDesktopEntryRules)
{
    // Quoted arguments escape " ` $ \ with a backslash, then the string escapes double every
    // backslash; a literal percent is doubled; plain arguments stay bare.
    TDesktopEntry entry;
    entry.Name = "Calc";
    // Traced: a"b becomes "a\"b" and then, with the backslash doubled, "a\\"b"; c\d becomes "c\\d"
    // and then "c\\\\d". 50% is only doubled to 50%% and stays bare like plain, while the path
    // with a space is quoted.
    entry.Exec = {"/opt/My App/run", "a\"b", "x$y", "c\\d", "50%", "plain"};
    const std::string file = TestRoot() + "/Desktop/Calc.desktop";
    ASSERT_TRUE(WriteDesktopEntry(file, entry));
    // at(0) throws on an empty file, so the test fails instead of reading past the end.
    const auto lines = LinesOf(ReadFile(file));
    EXPECT_EQ(lines.at(0), "[Desktop Entry]");
    // Keys after the group header may come in any order, so they are searched for anywhere.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Type=Application"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Name=Calc"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        R"(Exec="/opt/My App/run" "a\\"b" "x\\$y" "c\\\\d" 50%% plain)"),
              lines.end())
        << ReadFile(file);
    EXPECT_EQ(ValidatorComplaints(file), "");
}

TEST(DesktopEntry, RewritingReplacesTheFileWholeAndNeverWritesThroughALink)
{
    const std::string folder = TestRoot() + "/Desktop/";
    const std::string outside = TestTmp() + "/outside.txt";
    WriteFile(outside, "keep me");
    fs::create_directories(folder);
    // The entry's own name starts out as a link to a file outside the folder.
    fs::create_symlink(outside, folder + "Calc.desktop");

    TDesktopEntry entry;
    entry.Name = "Calc";
    entry.Exec = {"/opt/Orvo/Calc/calc"};
    ASSERT_TRUE(WriteDesktopEntry(folder + "Calc.desktop", entry));
    EXPECT_FALSE(fs::is_symlink(folder + "Calc.desktop"));
    EXPECT_EQ(ReadFile(outside), "keep me");

    entry.Name = "Calc 2";
    ASSERT_TRUE(WriteDesktopEntry(folder + "Calc.desktop", entry));
    TDesktopEntry back;
    ASSERT_TRUE(ReadDesktopEntry(folder + "Calc.desktop", back));
    EXPECT_EQ(back.Name, "Calc 2");
    // Masked with perms::all: a plain entry is 0644.
    EXPECT_EQ(fs::status(folder + "Calc.desktop").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    entry.Launcher = true;
    ASSERT_TRUE(WriteDesktopEntry(folder + "Calc.desktop", entry));
    // With Launcher set, the same file becomes 0755.
    EXPECT_EQ(fs::status(folder + "Calc.desktop").permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                  | fs::perms::others_exec);
    // Nothing but the entry is left in the folder.
    std::vector<std::string> names;
    // Exactly one name proves that no temporary file from the replacements is left behind.
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Calc.desktop"});
}

TEST(DesktopEntry, RefusesWhatCannotBeAnEntry)
{
    TDesktopEntry entry;
    entry.Name = "Calc";
    entry.Exec = {"/opt/Orvo/Calc/calc"};
    // The folder cannot be made: a file is in the way.
    WriteFile(TestTmp() + "/blocker", "");
    // A plain file stands where the folder should be created, so the write fails and answers false
    // without throwing.
    EXPECT_FALSE(WriteDesktopEntry(TestTmp() + "/blocker/Calc.desktop", entry));

    TDesktopEntry noExec;
    noExec.Name = "Calc";
    // An entry without Exec is refused before any file is made.
    EXPECT_FALSE(WriteDesktopEntry(TestTmp() + "/x.desktop", noExec));
    EXPECT_FALSE(fs::exists(TestTmp() + "/x.desktop"));

    TDesktopEntry back;
    EXPECT_FALSE(ReadDesktopEntry(TestTmp() + "/missing.desktop", back));
    WriteFile(TestTmp() + "/other.desktop", "[Other Group]\nName=x\n");
    // A file whose group is not [Desktop Entry] is not read as an entry.
    EXPECT_FALSE(ReadDesktopEntry(TestTmp() + "/other.desktop", back));
}

TEST(DesktopEntry, DeletingRemovesALinkNotItsTarget)
{
    const std::string folder = TestRoot() + "/Desktop/";
    fs::create_directories(folder);
    const std::string outside = TestTmp() + "/precious.desktop";
    WriteFile(outside, "[Desktop Entry]\n");
    fs::create_symlink(outside, folder + "Link.desktop");

    EXPECT_TRUE(DeleteDesktopEntry(folder + "Link.desktop"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "Link.desktop")));
    EXPECT_EQ(ReadFile(outside), "[Desktop Entry]\n");

    TDesktopEntry entry;
    entry.Name = "Calc";
    entry.Exec = {"calc"};
    ASSERT_TRUE(WriteDesktopEntry(folder + "Calc.desktop", entry));
    EXPECT_TRUE(DeleteDesktopEntry(folder + "Calc.desktop"));
    EXPECT_FALSE(fs::exists(folder + "Calc.desktop"));
    // Deleting an entry that is already gone still answers true.
    EXPECT_TRUE(DeleteDesktopEntry(folder + "Calc.desktop")); // already gone
    fs::create_directories(folder + "Folder.desktop");
    // A folder that merely carries the .desktop name is refused.
    EXPECT_FALSE(DeleteDesktopEntry(folder + "Folder.desktop"));
}

TEST(DesktopEntry, AnEntryWrittenForAnotherUserIsTheirsFromItsFirstByte)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    const std::string desktop = TestTmp() + "/home/Scrivania/";
    fs::create_directories(desktop);
    TDesktopEntry entry;
    entry.Name = "Calc";
    entry.Exec = {"/opt/Orvo/Calc/Calc.exe"};
    entry.Launcher = true;
    entry.OwnerUid = 65534;
    entry.OwnerGid = 65534;
    ASSERT_TRUE(WriteDesktopEntry(desktop + "Calc.desktop", entry, TestTmp() + "/home/"));
    struct stat st{};
    // lstat reports on the name itself, so a link left there would show its own owner and not its
    // target's.
    ASSERT_EQ(lstat((desktop + "Calc.desktop").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    // The launcher's 0755 holds after ownership is given away.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}
