// The uninstall entry of the maker's menu is named in every language the setup carries, so a
// menu shows it in its user's language whoever installed (root, another language); the Italian
// name stays the entry's own.
#include "Descriptor/AppInfo.h"
#include "Platform/DesktopEntry.h"
#include "Syncronize/UninstallInfo.h"
#include "Ui/Texts/UiLanguage.h"

#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

using namespace OrvoStore;

TEST(UninstallMenuNameTest, TheEntryCarriesItsNameInEveryLanguage)
{
    // The installing run speaks German; the entry's own name stays the Italian of the design.
    SelectUiLanguage("DE");
    TAppInfo app;
    app.DatiApp.ProgramName = "Calc";
    app.DatiApp.AppDirName = "Calc";
    app.DatiApp.Build = "3";
    app.DatiApp.Id_RilascioOrvoStore = 1234;
    app.DatiApp.LngExt = "DE";
    TUninstallInfo info = AppUninstallInfo(app, "/tmp/cache/");
    ASSERT_TRUE(info.WriteRegistry());
    SelectUiLanguage("IT");

    Platform::TDesktopEntry entry;
    ASSERT_TRUE(Platform::ReadDesktopEntry(info.MenuEntryFile(), entry));
    const std::string name = app.CompanyAppNameVers();
    EXPECT_EQ(entry.Name, "Disinstalla " + name);
    const std::map<std::string, std::string> names(entry.LocalizedNames.begin(), entry.LocalizedNames.end());
    const std::map<std::string, std::string> expected = {
        {"en", "Uninstall " + name},   {"de", name + " deinstallieren"}, {"fr", "Désinstaller " + name},
        {"es", "Desinstalar " + name}, {"pt_BR", "Desinstalar " + name},
    };
    EXPECT_EQ(names, expected);
    const OrvoTest::TToolResult check = OrvoTest::RunTool({"desktop-file-validate", info.MenuEntryFile()});
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
}
