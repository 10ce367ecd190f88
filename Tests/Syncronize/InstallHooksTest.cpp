/*
 * Tests three pieces of setup code. ReplaceScriptTags rewrites $Tag$ placeholders in a script file
 * from a TScriptContext. RunScript runs a hook script. WriteAppRegistry and DeleteAppRegistry keep
 * an application's values under the Orvo registry key. SampleApp supplies the TAppInfo that all
 * three tests start from.
 */
#include "Fixtures/TestEnvironment.h"
#include "Platform/Registry.h"
#include "Session/OrvoRegistry.h"
#include "Session/WorkingFolders.h"
#include "Syncronize/AppRegistry.h"
#include "Syncronize/InstallHooks.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace OrvoStore;
using OrvoTest::ReadFile;
using OrvoTest::TestRoot;
using OrvoTest::TestTmp;
using OrvoTest::WriteFile;
namespace fs = std::filesystem;

namespace {

TAppInfo SampleApp()
{
    TAppInfo app;
    app.DatiApp.ProgramName = "Calc";
    app.DatiApp.AppDirName = "Calc";
    app.DatiApp.Id_RilascioOrvoStore = 7;
    app.DatiApp.Versione = 12;
    app.DatiApp.VersioneStr = "12.00";
    app.DatiApp.Build = "3";
    app.DatiApp.LngExt = "IT";
    return app;
}

} // namespace

TEST(InstallHooksTest, PlaceholdersAreReplacedInAnyCaseKeepingEncodingAndLineBreaks)
{
    // The context holds the application, the operation and a setup folder that ends in a slash.
    const TScriptContext context{SampleApp(), TSyncOp::sncopUpdate, "/cache/"};
    const std::string dir = TestRoot() + "/opt/Orvo/Calc";
    const std::string file = TestTmp() + "/script";

    WriteFile(file, "a $TYPEOPERATION$ $appinstalldir$\r\nb $ProjectName$ $SetupDir$\n$Unknown$");
    ReplaceScriptTags(file, context);
    // Tags match in any letter case. $SetupDir$ becomes the setup folder plus "~" and the release
    // id 7, giving "/cache/~7". $AppInstallDir$ becomes the install base plus AppDirName. An
    // unknown tag stays as written, and both kinds of line break are kept.
    EXPECT_EQ(ReadFile(file), "a -UPDATE " + dir + "\r\nb Calc /cache/~7\n$Unknown$");

    // UTF-16 LE with its mark stays UTF-16 LE.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("$\0R\0e\0g\0k\0e\0y\0N\0a\0m\0e\0$\0", 24);
    WriteFile(file, utf16);
    ReplaceScriptTags(file, context);
    // The replaced text is written back after the same byte order mark, two bytes per character,
    // so "Calc" takes 8 bytes.
    EXPECT_EQ(ReadFile(file), std::string("\xFF\xFE", 2) + std::string("C\0a\0l\0c\0", 8));

    // Code page 1252 text keeps its bytes.
    WriteFile(file, "perch\xE8 $AppLngExt$");
    ReplaceScriptTags(file, context);
    // The byte 0xE8, which is not valid UTF-8 here, comes back unchanged next to the replaced tag.
    EXPECT_EQ(ReadFile(file), "perch\xE8 IT");

    EXPECT_EQ(TypeOperationText(TSyncOp::sncopInstall), "-INSTALL");
    EXPECT_EQ(TypeOperationText(TSyncOp::sncopRepair), "-REPAIR");
    EXPECT_EQ(TypeOperationText(TSyncOp::sncopUninstall), "-UNISTALL");
    // An operation with no text, such as sncopCreateBoot, gives an empty string.
    EXPECT_EQ(TypeOperationText(TSyncOp::sncopCreateBoot), "");
}

TEST(InstallHooksTest, AScriptRunsFromACopyThatIsDeletedAfterwards)
{
    const std::string folder = TestTmp() + "/info/";
    const std::string out = TestTmp() + "/out.txt";
    // A value with shell characters lands in the text only: it is never run.
    TAppInfo app = SampleApp();
    app.DatiApp.ProgramName = "x; touch injected";
    // The script quotes both placeholders, so after replacement the whole program name is a single
    // printf argument.
    WriteFile(folder + "RegisterApp", "printf '%s|%s' \"$ProjectName$\" \"$TypeOperation$\" > \"" + out + "\"\n");
    RunScript("RegisterApp", "-RA", folder, folder, folder, TScriptContext{app, TSyncOp::sncopInstall, "/c/"});
    // The name with its semicolon reaches the output only as text.
    EXPECT_EQ(ReadFile(out), app.DatiApp.ProgramName + "|-INSTALL");
    EXPECT_FALSE(fs::exists(folder + "injected"));
    // Tags are replaced in a copy with a .bat name; the copy is gone after the run, and the
    // original script still holds its tags.
    EXPECT_FALSE(fs::exists(folder + "RegisterApp.bat"));
    EXPECT_EQ(ReadFile(folder + "RegisterApp").find("$ProjectName$") != std::string::npos, true);
}

TEST(AppRegistryTest, ValuesAreDeletedOnlyWhileTheyAreThisReleases)
{
    TAppInfo app = SampleApp();
    WriteAppRegistry(app);
    const std::string version = "Calc\\" + app.AC_Versione();
    EXPECT_EQ(ReadOrvoString(version, "ProductVers"), app.RegProductVers());
    EXPECT_EQ(ReadOrvoString("", "DirProgOrvo"), TestRoot() + "/opt/Orvo");

    WriteOrvoString(version, "ProductVers", "12.00 - (3.8)"); // another release registered itself
    // DeleteAppRegistry returns false and leaves the key in place when ProductVers no longer
    // equals this release's RegProductVers.
    EXPECT_FALSE(DeleteAppRegistry(app));
    EXPECT_TRUE(Platform::RegKeyExists(Platform::TRegRoot::HKLM, std::string(OrvoKey) + version));
    WriteOrvoString(version, "ProductVers", app.RegProductVers());
    EXPECT_TRUE(DeleteAppRegistry(app));
    // When the value matches, the whole Calc key is removed, not only the release's subkey.
    EXPECT_FALSE(Platform::RegKeyExists(Platform::TRegRoot::HKLM, std::string(OrvoKey) + "Calc"));

    // A shared component writes no install base.
    Platform::RegDeleteValue(Platform::TRegRoot::HKLM, OrvoKey, "DirProgOrvo");
    app.DatiApp.IsCommonPath = true;
    WriteAppRegistry(app);
    EXPECT_EQ(ReadOrvoString("", "DirProgOrvo"), "");
    EXPECT_EQ(ReadOrvoString("Common\\Calc\\" + app.AC_Versione(), "DirProgOrvo"), "");
    EXPECT_EQ(ReadOrvoString("Common\\Calc\\" + app.AC_Versione(), "Language"), "IT");
}
