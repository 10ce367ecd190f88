/*
 * Tests TUninstallInfo, which holds the values of one uninstall entry in a key named by its
 * product id under the uninstall key, writes them with WriteRegistry and removes the key, its
 * subkeys and its menu entry with DeleteRegistry. Written values are checked through the Platform
 * registry readers and also by dumping the store file with the sqlite3 tool, which shows the order
 * and type of each value. AppUninstallInfo fills an entry from a TAppInfo and a cache folder, and
 * MakerWebAddress picks a web address by language. Blank key names, and key names that are not
 * plain file names, are checked for refusal.
 */
#include "Descriptor/AppInfo.h"
#include "Platform/DesktopEntry.h"
#include "Platform/Registry.h"
#include "Platform/SystemPaths.h"
#include "Base/Exceptions.h"
#include "Fixtures/RunTool.h"
#include "Syncronize/UninstallInfo.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace OrvoStore;
using namespace OrvoStore::Platform;
using OrvoTest::RunTool;

namespace {

// Parent key of every entry; the entry's key name is appended after the trailing backslash.
const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// name|type|data of every value of a key, in the order the store keeps them, read with the
// sqlite3 tool straight from the store file.
std::string DumpKey(const std::string& key)
{
    // typeof(data) adds the SQLite storage class, so integer and text storage can be told apart in
    // the comparison.
    const OrvoTest::TToolResult dump =
        RunTool({"sqlite3", RegStoreFile(TRegRoot::HKLM),
                 "SELECT name, type, typeof(data), data FROM vals WHERE key = '" + key + "' ORDER BY rowid"});
    // A failed tool run is reported with its output, but the output is still returned for
    // comparison.
    EXPECT_EQ(dump.ExitCode, 0) << dump.Output;
    return dump.Output;
}

} // namespace

TEST(UninstallInfoTest, WritesTheValuesThatAreSetInOrderWithTheirTypes)
{
    TUninstallInfo info("Orvo software S.p.A. Calc 3.1234", true, false);
    EXPECT_EQ(info.ProductGuid(), "Orvo software S.p.A. Calc 3.1234");
    info.DisplayName = "Orvo - Calc";
    info.DisplayIcon = "/opt/Orvo/Calc/Calc.exe";
    info.DisplayVersion = "3.1234";
    info.Language = 1040;
    info.VersionMajor = 12;
    info.VersionMinor = 0;
    info.Publisher = "Orvo software S.p.A.";
    info.HelpLink = "h";
    info.URLInfoAbout = "a";
    info.URLUpdateInfo = "u";
    info.InstallDate = "20261212";
    info.InstallLocation = "/opt/Orvo/Calc/";
    info.InstallSource = "/tmp/src/";
    info.EstimatedSize = 2048;
    info.UninstallString = "\"x\" -UNISTALL";
    info.ModifyPath = "\"x\" -MODIFY";
    // Zero flags are still written, so 0 counts as a set value, while the -1 defaults seen in the
    // application entry below are left out.
    info.NoModify = 0;
    info.NoRemove = 0;
    info.NoRepair = 1;
    ASSERT_TRUE(info.WriteRegistry());

    const std::string key = kUninstall + "Orvo software S.p.A. Calc 3.1234";
    // Values come out in a fixed order: ProductGuid, which is never assigned, sits after
    // VersionMinor. Paths and commands are stored as type 2, names, versions and links as type 1,
    // and numbers as type 4 with integer storage.
    EXPECT_EQ(DumpKey(key),
              "DisplayName|1|text|Orvo - Calc\n"
              "DisplayIcon|1|text|/opt/Orvo/Calc/Calc.exe\n"
              "DisplayVersion|1|text|3.1234\n"
              "Language|4|integer|1040\n"
              "VersionMajor|4|integer|12\n"
              "VersionMinor|4|integer|0\n"
              "ProductGuid|1|text|Orvo software S.p.A. Calc 3.1234\n"
              "Publisher|1|text|Orvo software S.p.A.\n"
              "HelpLink|1|text|h\n"
              "URLInfoAbout|1|text|a\n"
              "URLUpdateInfo|1|text|u\n"
              "InstallDate|1|text|20261212\n"
              "InstallLocation|2|text|/opt/Orvo/Calc/\n"
              "InstallSource|2|text|/tmp/src/\n"
              "EstimatedSize|4|integer|2048\n"
              "UninstallString|2|text|\"x\" -UNISTALL\n"
              "ModifyPath|2|text|\"x\" -MODIFY\n"
              "NoModify|4|integer|0\n"
              "NoRemove|4|integer|0\n"
              "NoRepair|4|integer|1\n");
    // Reading back through the registry API checks that integer and text rows decode to a number
    // and to a string that keeps its quotes.
    std::uint32_t number = 0;
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, key, "NoRepair", number));
    EXPECT_EQ(number, 1u);
    std::string text;
    EXPECT_TRUE(RegReadString(TRegRoot::HKLM, key, "UninstallString", 0, text));
    EXPECT_EQ(text, "\"x\" -UNISTALL");
}

TEST(UninstallInfoTest, AnEntryWithNothingSetStillCreatesItsKey)
{
    TUninstallInfo info("Empty entry", false, false);
    EXPECT_TRUE(info.WriteRegistry());
    // WriteRegistry succeeds with no value set and still creates the key.
    EXPECT_TRUE(RegKeyExists(TRegRoot::HKLM, kUninstall + "Empty entry"));
    // ProductGuid is the key name, so it is always written; nothing else is.
    EXPECT_EQ(RegValueNames(TRegRoot::HKLM, kUninstall + "Empty entry"), std::vector<std::string>{"ProductGuid"});
}

TEST(UninstallInfoTest, DeleteRemovesOnlyItsOwnEntryWithSubKeys)
{
    // The sibling key ends in 3.10, so its name starts with the text of 3.1; the delete must match
    // the key name whole, not as a prefix.
    TUninstallInfo mine("Orvo software S.p.A. Calc 3.1", false, false);
    mine.DisplayName = "Calc";
    ASSERT_TRUE(mine.WriteRegistry());
    // A subkey written directly under the entry checks that DeleteRegistry removes the whole tree,
    // not only the values.
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, kUninstall + "Orvo software S.p.A. Calc 3.1\\Sub", "x", "y"));
    TUninstallInfo other("Orvo software S.p.A. Calc 3.10", false, false);
    other.DisplayName = "Other";
    ASSERT_TRUE(other.WriteRegistry());

    EXPECT_TRUE(mine.DeleteRegistry());
    EXPECT_FALSE(RegKeyExists(TRegRoot::HKLM, kUninstall + "Orvo software S.p.A. Calc 3.1"));
    EXPECT_FALSE(RegKeyExists(TRegRoot::HKLM, kUninstall + "Orvo software S.p.A. Calc 3.1\\Sub"));
    EXPECT_TRUE(RegKeyExists(TRegRoot::HKLM, kUninstall + "Orvo software S.p.A. Calc 3.10"));
    // Deleting an entry that is already gone still reports success.
    EXPECT_TRUE(mine.DeleteRegistry()); // already gone

    // A blank key name would stand for the whole list: refused, nothing deleted or written.
    for (const char* blank : {"", "\\", "\\\\"}) {
        // Backslashes alone count as blank too, since they name no key below the uninstall key.
        TUninstallInfo none(blank, false, false);
        none.DisplayName = "x";
        EXPECT_FALSE(none.WriteRegistry()) << blank;
        EXPECT_FALSE(none.DeleteRegistry()) << blank;
    }
    EXPECT_TRUE(RegKeyExists(TRegRoot::HKLM, kUninstall + "Orvo software S.p.A. Calc 3.10"));
    // The uninstall key itself holds no values, so the refused writes left nothing behind.
    EXPECT_TRUE(RegValueNames(TRegRoot::HKLM, kUninstall).empty());
}

TEST(UninstallInfoTest, TheInstallFlowEntryOfAnApplication)
{
    // Only the fields AppUninstallInfo reads are filled, and most expected values come from the
    // same TAppInfo helpers.
    TAppInfo app;
    app.DatiApp.ProgramName = "Calc";
    app.DatiApp.AppDirName = "Calc";
    app.DatiApp.Build = "3";
    app.DatiApp.Id_RilascioOrvoStore = 1234;
    app.DatiApp.Versione = 12;
    app.DatiApp.LngExt = "it";
    app.DatiApp.Is64bit = true;
    const std::string cache = "/tmp/cache/";
    TUninstallInfo info = AppUninstallInfo(app, cache);
    // The product id is built from the publisher, the program name and Build.Id_RilascioOrvoStore,
    // here 3 and 1234, which also gives DisplayVersion 3.1234.
    EXPECT_EQ(info.ProductGuid(), "Orvo software S.p.A. Calc 3.1234");
    EXPECT_TRUE(info.IsAPP64());
    EXPECT_EQ(info.DisplayName, app.CompanyAppNameVers());
    EXPECT_EQ(info.DisplayIcon, app.AppExeName());
    EXPECT_EQ(info.DisplayVersion, "3.1234");
    EXPECT_EQ(info.Publisher, "Orvo software S.p.A.");
    EXPECT_EQ(info.HelpLink, MakerWebAddress("IT"));
    EXPECT_EQ(info.URLInfoAbout, MakerWebAddress("IT"));
    EXPECT_EQ(info.URLUpdateInfo, MakerWebAddress("IT"));
    EXPECT_EQ(info.InstallLocation, app.InstallDir());
    // InstallSource is the cache folder followed by ~ and the release id: /tmp/cache/ plus ~1234/.
    EXPECT_EQ(info.InstallSource, "/tmp/cache/~1234/");
    EXPECT_EQ(info.UninstallString, "\"" + app.InstallDirUpdater() + "Calc Installer.exe\" -UNISTALL");
    EXPECT_EQ(info.ModifyPath, "\"" + app.InstallDirUpdater() + "Calc Installer.exe\" -MODIFY");
    // -1 and an empty InstallDate mark unset values, which WriteRegistry skips, as the value list
    // below confirms.
    EXPECT_EQ(info.Language, -1);
    EXPECT_EQ(info.VersionMajor, -1);
    EXPECT_EQ(info.VersionMinor, -1);
    EXPECT_EQ(info.EstimatedSize, -1);
    EXPECT_EQ(info.InstallDate, "");
    EXPECT_EQ(info.NoModify, 0);
    EXPECT_EQ(info.NoRemove, 0);
    EXPECT_EQ(info.NoRepair, 1);

    // Languages: Italian, "no site" (any case) and every other language.
    EXPECT_NE(MakerWebAddress("IT"), "");
    EXPECT_NE(MakerWebAddress("EN"), "");
    EXPECT_NE(MakerWebAddress("EN"), MakerWebAddress("it"));
    // A language without a site of its own shares the English address.
    EXPECT_EQ(MakerWebAddress("de"), MakerWebAddress("EN"));
    // xx takes the no-site path, so none of the three link values is written.
    app.DatiApp.LngExt = "xx";
    TUninstallInfo noSite = AppUninstallInfo(app, cache);
    ASSERT_TRUE(noSite.WriteRegistry());
    const std::string key = kUninstall + noSite.ProductGuid();
    for (const char* name : {"HelpLink", "URLInfoAbout", "URLUpdateInfo", "Language", "InstallDate"})
        EXPECT_FALSE(RegValueExists(TRegRoot::HKLM, key, name)) << name;
    // The written names follow the same fixed order as in the first test, with the unset ones left
    // out.
    EXPECT_EQ(RegValueNames(TRegRoot::HKLM, key),
              (std::vector<std::string>{"DisplayName", "DisplayIcon", "DisplayVersion", "ProductGuid", "Publisher",
                                        "InstallLocation", "InstallSource", "UninstallString", "ModifyPath",
                                        "NoModify", "NoRemove", "NoRepair"}));
}

TEST(UninstallInfoTest, TheMenuHasAnEntryThatStartsTheUninstallUntilTheEntryIsDeleted)
{
    TAppInfo app;
    app.DatiApp.ProgramName = "Calc";
    app.DatiApp.AppDirName = "Calc";
    app.DatiApp.Build = "3";
    app.DatiApp.Id_RilascioOrvoStore = 1234;
    app.DatiApp.LngExt = "it";
    TUninstallInfo info = AppUninstallInfo(app, "/tmp/cache/");
    // WriteRegistry also creates the menu entry: a desktop file in a subfolder of the programs
    // menu, named after the product id with .desktop added.
    ASSERT_TRUE(info.WriteRegistry());
    const std::string file = info.MenuEntryFile();
    EXPECT_EQ(file, ProgramsMenuFolder() + "Applicazioni Orvo/Orvo software S.p.A. Calc 3.1234.desktop");
    TDesktopEntry entry;
    ASSERT_TRUE(ReadDesktopEntry(file, entry));
    // Exec holds the updater program and its switch as separate arguments, so the space in Calc
    // Installer.exe stays inside one argument.
    EXPECT_EQ(entry.Name, "Disinstalla " + app.CompanyAppNameVers());
    EXPECT_EQ(entry.Exec, (std::vector<std::string>{app.InstallDirUpdater() + "Calc Installer.exe", "-UNISTALL"}));
    // desktop-file-validate checks the written file against the desktop entry format, and its
    // output is shown if the check fails.
    const OrvoTest::TToolResult check = RunTool({"desktop-file-validate", file});
    EXPECT_EQ(check.ExitCode, 0) << check.Output;

    // The uninstall removes the key by its name alone, and the menu entry with it.
    EXPECT_TRUE(TUninstallInfo(info.ProductGuid(), false, false).DeleteRegistry());
    // Deleting by key name alone must also find and remove the menu file, so the file's name
    // depends only on the product id.
    EXPECT_FALSE(std::filesystem::exists(file));

    // A key name that is no file name gets no entry and fails loudly.
    TUninstallInfo odd("../Calc", false, false);
    // A valid command is set so that the key name is the only thing that can fail, since it holds
    // a parent step and a separator.
    odd.UninstallCommand = {"/opt/Orvo/Calc/.InstallInfo/Calc Installer.exe", "-UNISTALL"};
    EXPECT_EQ(odd.MenuEntryFile(), "");
    // The failure is raised as EOSError rather than returned as false.
    EXPECT_THROW(odd.WriteRegistry(), EOSError);
    // ../Calc inside the menu subfolder would resolve to this path one level up, so this checks
    // that no file was written there.
    EXPECT_FALSE(std::filesystem::exists(ProgramsMenuFolder() + "Calc.desktop"));
}
