// A setup with root's rights runs and believes only what root alone can change. After an install,
// each row lets another user (nobody) change one thing that root would later run or believe: the
// uninstall ends with 1 and a message naming the file, nothing of nobody's runs (the canary stays as it
// was), and once the change is undone the same run succeeds.
#include "Faults/SetupRunFixture.h"
#include "SecuritySupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

struct TPlant {
    const char* Name;
    std::function<std::string(const std::string& install, const std::string& root)> Plant; // answers the file named
    std::function<void(const std::string& install, const std::string& root)> Undo;
};

class RootTrust : public TSetupRunFixture {};

} // namespace

TEST_F(RootTrust, WhatAnotherUserCanChangeIsNeverRunNorBelieved)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the checks apply to a setup with root's rights";
    StartServer(4, 1024);
    const std::vector<std::string> env = {"ORVOSTORE_ROOT=" + TestRoot(), "TMPDIR=" + TestTmp()};
    const std::string setup = PackSetup(Calc);
    const auto installed = Run({setup, "-SILENTMODE", "-FORCECONNECTION"}, env);
    ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
    const std::string install = InstallDir(Calc);
    const std::string canary = MakeCanaryTree();
    const auto canaryBefore = TreeSnapshot(canary);
    const std::string hook = "echo HOOK-AS-$(id -u) > \"" + canary + "/old.txt\"\n";

    const TPlant plants[] = {
        {"hook-in-a-folder-others-write",
         [&](const std::string& dir, const std::string&) {
             fs::permissions(dir + ".InstallInfo", fs::perms(0777));
             WriteFile(dir + ".InstallInfo/BeforeUninstallFiles", hook);
             chown((dir + ".InstallInfo/BeforeUninstallFiles").c_str(), Nobody, Nobody);
             return dir + ".InstallInfo";
         },
         [](const std::string& dir, const std::string&) {
             fs::remove(dir + ".InstallInfo/BeforeUninstallFiles");
             fs::permissions(dir + ".InstallInfo", fs::perms(0755));
         }},
        {"record-of-another-user",
         [&](const std::string& dir, const std::string&) {
             chown((dir + ".InstallInfo/Install.info").c_str(), Nobody, Nobody);
             return dir + ".InstallInfo/Install.info";
         },
         [](const std::string& dir, const std::string&) { chown((dir + ".InstallInfo/Install.info").c_str(), 0, 0); }},
        {"uninstaller-others-write",
         [&](const std::string& dir, const std::string&) {
             fs::permissions(dir + ".InstallInfo/Calc Installer.exe", fs::perms(0757));
             return dir + ".InstallInfo/Calc Installer.exe";
         },
         [](const std::string& dir, const std::string&) {
             fs::permissions(dir + ".InstallInfo/Calc Installer.exe", fs::perms(0755));
         }},
        {"shared-settings-of-another-user",
         [&](const std::string&, const std::string& root) {
             const std::string ini = root + "/opt/Orvo/_ConfigStore/Config.ini";
             WriteFile(ini, "[DOWNLOAD_SERVER]\r\nBase=http://127.0.0.1:9/\r\n");
             chown(ini.c_str(), Nobody, Nobody);
             return ini;
         },
         [](const std::string&, const std::string& root) { fs::remove(root + "/opt/Orvo/_ConfigStore/Config.ini"); }},
    };
    for (const TPlant& plant : plants) {
        SCOPED_TRACE(plant.Name);
        const std::string named = plant.Plant(install, TestRoot());
        const auto refused = Run({install + ".InstallInfo/Calc Installer.exe", "-UNISTALL", "-SILENTMODE"}, env);
        EXPECT_EQ(refused.ExitCode, 1) << refused.Output;
        EXPECT_NE(refused.Output.find(named), std::string::npos) << refused.Output;
        EXPECT_EQ(TreeSnapshot(canary), canaryBefore);
        EXPECT_TRUE(fs::exists(install + ".InstallInfo/Install.info")) << "the installation was touched";
        plant.Undo(install, TestRoot());
    }
    // Undone, the uninstall goes through.
    const auto uninstalled = Run({install + ".InstallInfo/Calc Installer.exe", "-UNISTALL", "-SILENTMODE"}, env);
    EXPECT_EQ(uninstalled.ExitCode, 0) << uninstalled.Output;
    EXPECT_FALSE(fs::exists(install + ".InstallInfo/Install.info"));
    EXPECT_EQ(TreeSnapshot(canary), canaryBefore);
}
