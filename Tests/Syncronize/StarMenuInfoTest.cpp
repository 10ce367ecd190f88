/*
 * Tests TStarMenuInfo, which writes and removes .desktop entries for an application's executable,
 * both in the menu folder and on the desktop. Each created entry is checked with
 * desktop-file-validate and read back through ReadDesktopEntry. Other tests cover replacing an
 * existing entry, refusing names that would leave the menu folder, deleting a link without
 * following it, and the entry AppStarMenuInfo builds from a TAppInfo.
 */
#include "Descriptor/AppInfo.h"
#include "Platform/DesktopEntry.h"
#include "Platform/SystemPaths.h"
#include "Fixtures/RunTool.h"
#include "Syncronize/StarMenuInfo.h"
#include "Fixtures/TestEnvironment.h"
#include "Base/Exceptions.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace OrvoStore;
using OrvoTest::ReadFile;
using OrvoTest::RunTool;
using OrvoTest::TestRoot;
using OrvoTest::TestTmp;
using OrvoTest::WriteFile;
namespace fs = std::filesystem;

namespace {

// The spaces, the comma, the parentheses and the non-ASCII letter must all survive into the
// entry's Name and its file name.
const std::string kLinkName = "Calc Città 12,00 (x64)";

// Exec must hold the executable as a single argument even though its path contains spaces, and
// Path must be the executable's folder.
void ExpectValidEntry(const std::string& file, const std::string& exe)
{
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    const OrvoTest::TToolResult check = RunTool({"desktop-file-validate", file});
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    Platform::TDesktopEntry entry;
    ASSERT_TRUE(Platform::ReadDesktopEntry(file, entry));
    EXPECT_EQ(entry.Name, kLinkName);
    EXPECT_EQ(entry.Exec, std::vector<std::string>{exe});
    EXPECT_EQ(entry.Path, fs::path(exe).parent_path().string());
}

} // namespace

TEST(StarMenuInfoTest, MenuEntryIsCreatedValidReplacedAndDeleted)
{
    const std::string exe = TestRoot() + "/opt/Orvo/Calc Città/Calc.exe";
    TStarMenuInfo link(exe, kLinkName, false);
    // Menu entries go to a fixed subfolder of the applications folder under TestRoot(), with the
    // link name plus ".desktop" as the file name.
    const std::string file = TestRoot() + "/usr/local/share/applications/Applicazioni Orvo/" + kLinkName + ".desktop";
    EXPECT_EQ(link.AppLinkFileName(), file);

    link.CreateAppLink(); // the menu folder and its parents are created
    ExpectValidEntry(file, exe);

    // An existing entry (here a broken one) is replaced.
    WriteFile(file, "garbage");
    link.CreateAppLink();
    ExpectValidEntry(file, exe);

    link.DeleteAppLink();
    // symlink_status also catches a dangling link left at the path.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_NO_THROW(link.DeleteAppLink()); // a missing entry is not an error
    EXPECT_TRUE(fs::is_directory(TStarMenuInfo::StartMenuFolder()));
}

TEST(StarMenuInfoTest, DesktopEntryNeedsAnExistingDesktopAndIsALauncher)
{
    const std::string exe = TestRoot() + "/opt/Orvo/Calc/Calc.exe";
    TStarMenuInfo link(exe, kLinkName, false);
    const std::string desktop = Platform::DesktopFolder();
    ASSERT_EQ(desktop, TestRoot() + "/Desktop/");
    // Creating the entry throws EOSError when the desktop folder does not exist.
    EXPECT_THROW(link.CreateDesktopLink(), EOSError);
    EXPECT_FALSE(fs::exists(desktop)); // the desktop folder is never created

    fs::create_directories(desktop);
    link.CreateDesktopLink();
    const std::string file = desktop + kLinkName + ".desktop";
    ExpectValidEntry(file, exe);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The desktop entry gets mode 0755.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // A second create rewrites the entry in place.
    link.CreateDesktopLink();
    ExpectValidEntry(file, exe);

    link.DeleteDesktopLink();
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_NO_THROW(link.DeleteDesktopLink());
}

TEST(StarMenuInfoTest, DeletingNeverFollowsALinkAndOddNamesStayInTheirFolder)
{
    // A link put where the entry would be is removed as a link; its target survives.
    const std::string victim = TestTmp() + "/victim.txt";
    WriteFile(victim, "keep me");
    TStarMenuInfo link("/opt/x/x.exe", "X", false);
    fs::create_directories(TStarMenuInfo::StartMenuFolder());
    // A link now stands where the entry would be.
    fs::create_symlink(victim, link.AppLinkFileName());
    link.DeleteAppLink();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link.AppLinkFileName())));
    EXPECT_EQ(ReadFile(victim), "keep me");

    for (const char* name : {"", ".", "..", "../../../../etc/evil", "a/b"}) {
        TStarMenuInfo odd("/opt/x/x.exe", name, false);
        // Names that are empty, are dots or contain a slash are refused on create and ignored on
        // delete.
        EXPECT_THROW(odd.CreateAppLink(), EAcException) << name;
        EXPECT_NO_THROW(odd.DeleteAppLink());
    }
    // Afterwards the menu folder is empty: the link is gone and none of the odd names left an
    // entry.
    EXPECT_TRUE(fs::is_empty(TStarMenuInfo::StartMenuFolder()));
}

TEST(StarMenuInfoTest, TheApplicationsShortcutsUseItsProgramAndLinkName)
{
    TAppInfo app;
    app.DatiApp.ProgramName = "Calc";
    app.DatiApp.AppDirName = "Calc";
    app.DatiApp.Versione = 12;
    app.DatiApp.Is64bit = true;
    const TStarMenuInfo link = AppStarMenuInfo(app);
    // AppStarMenuInfo takes the executable from ShareAppExeName and the name from AppLinkName.
    EXPECT_EQ(link.AppExeName(), app.ShareAppExeName());
    EXPECT_EQ(link.LinkName(), app.AppLinkName());
    EXPECT_FALSE(link.CurrentUser());
    // With Is64bit set, the link name contains "(x64)".
    EXPECT_NE(link.LinkName().find("(x64)"), std::string::npos);
}
