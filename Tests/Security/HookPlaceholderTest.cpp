// Hook placeholders reach a script as environment variables: values with quotes, command
// substitutions, back-quotes, ";" and new lines arrive unchanged and nothing of them runs.
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"
#include "Syncronize/InstallHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

// Each hostile value goes into a field whose placeholder the hook prints. Program and folder
// names cannot hold new lines (the descriptor checks refuse them); the free texts can.
struct THostileValue {
    const char* Tag;
    std::string TDatiApp::*Field;
    std::string Value;
};

// A value that ran as shell code would create a file named "pwned..." in the hook's folder or
// in the home folder.
const std::vector<THostileValue>& HostileValues()
{
    static const std::vector<THostileValue> values = {
        {"ProjectName", &TDatiApp::ProgramName, "Demo\"; cd; touch pwned1; echo \""},
        {"OnlyExeName", &TDatiApp::AppExeName, "$(touch pwned2)"},
        {"RegkeyName", &TDatiApp::AppDirName, "`touch pwned3`'\"; x"},
        {"WinMinVersion", &TDatiApp::WinMinVersion, "a\nb; touch pwned4\n$HOME ${PATH}"},
        {"AppDisplayName", &TDatiApp::AppDisplayName, "it's \\\"quoted\\\" & | > pwned5 \t end"},
    };
    return values;
}

// Every entry below `folder` whose name begins with "pwned".
std::vector<std::string> PwnedFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind("pwned", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

} // namespace

TEST(HookPlaceholders, ValuesArriveUnchangedAndNothingElseRuns)
{
    const std::string folder = TestTmp() + "/info/";
    const std::string out = TestTmp() + "/out/";
    const std::string home = TestTmp() + "/home";
    TScopedEnv homeEnv("HOME", home);
    fs::create_directories(out);
    fs::create_directories(home);

    TAppInfo app;
    app.DatiApp.ProgramName = "Calc";
    app.DatiApp.Id_RilascioOrvoStore = 7;
    std::string script;
    for (const auto& v : HostileValues()) {
        app.DatiApp.*v.Field = v.Value;
        // Upper-case tags too: placeholders are matched without regard to case.
        script += std::string("printf '%s' \"$") + v.Tag + "$\" > \"" + out + v.Tag + "\"\n";
    }
    script += "printf '%s' \"$APPINSTALLDIR$\" > \"" + out + "AppInstallDir\"\n";
    app.AppPath = TestTmp() + "/chosen $(touch pwned6) \"folder";
    WriteFile(folder + "RegisterApp", script);

    RunScript("RegisterApp", "-RA", folder, folder, folder, TScriptContext{app, TSyncOp::sncopInstall, "/c/"});

    for (const auto& v : HostileValues()) {
        SCOPED_TRACE(v.Tag);
        ASSERT_TRUE(fs::exists(out + v.Tag));
        EXPECT_EQ(ReadFile(out + v.Tag), v.Value);
    }
    EXPECT_EQ(ReadFile(out + "AppInstallDir"), app.AppPath);
    EXPECT_EQ(PwnedFiles(TestTmp()), std::vector<std::string>{});
    // The script itself is kept as the maker wrote it; its prepared copy is gone.
    EXPECT_EQ(ReadFile(folder + "RegisterApp"), script);
    EXPECT_FALSE(fs::exists(folder + "RegisterApp.bat"));
}

TEST(HookPlaceholders, ScriptTagsBecomeVariableReferencesAndTheIniGetsTheValues)
{
    EXPECT_EQ(ReplaceScriptTagsWithReferences("cd \"$AppInstallDir$\" && echo \"$typeoperation$\" $Unknown$"),
              "cd \"${AppInstallDir}\" && echo \"${TypeOperation}\" $Unknown$");

    TAppInfo app;
    app.DatiApp.ProgramName = "Calc";
    app.DatiApp.AppDirName = "Calc";
    const TScriptContext context{app, TSyncOp::sncopUpdate, "/c/"};
    const auto environment = ScriptEnvironment(context);
    EXPECT_NE(std::find(environment.begin(), environment.end(), "TypeOperation=-UPDATE"), environment.end());
    EXPECT_NE(std::find(environment.begin(), environment.end(), "ProjectName=Calc"), environment.end());

    // The INI is no script: its placeholders get the values themselves.
    const std::string ini = TestTmp() + "/InstallerHelper.INI";
    WriteFile(ini, "[App]\nOp=$TypeOperation$\n");
    ReplaceScriptTags(ini, context);
    EXPECT_EQ(ReadFile(ini), "[App]\nOp=-UPDATE\n");
}
