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

// Whatever the file-creation mask of the process that installs, the installation has the modes
// of a system installation: folders 0755, program files 0644 (0755 when they may be run), and
// the records in their own modes, never writable by others.
TEST_F(RootTrust, ModesDoNotDependOnTheMask)
{
    StartServer(4, 1024);
    auto& repo = Server->Repository(Calc.Repo);
    Calc.Revision = repo.Commit({"put", repo.Content("#!/bin/sh\n"), "bin/run.sh", "propset", "svn:executable", "*",
                                 "bin/run.sh"},
                                "a program");
    const std::string setup = PackSetup(Calc);
    for (const mode_t mask : {mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const std::string root = TestTmp() + "/mask-" + std::to_string(mask);
        fs::create_directories(root);
        const std::vector<std::string> env = {"ORVOSTORE_ROOT=" + root, "TMPDIR=" + TestTmp() + "/tmp-" + std::to_string(mask)};
        fs::create_directories(TestTmp() + "/tmp-" + std::to_string(mask));
        const mode_t old = umask(mask);
        const auto installed = Run({setup, "-SILENTMODE", "-FORCECONNECTION"}, env);
        umask(old);
        ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
        const std::string install = root + "/opt/Orvo/Calc/";
        const auto modeOf = [](const std::string& path) {
            struct stat st {};
            return lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        for (const std::string& folder : {root + "/opt/Orvo", install, install + "bin", install + ".InstallInfo",
                                          root + "/var/lib/orvostore",
                                          root + "/usr/local/share/applications/Applicazioni Orvo"})
            EXPECT_EQ(modeOf(folder), 0755) << folder;
        EXPECT_EQ(modeOf(install + "bin/p0.bin"), 0644);
        EXPECT_EQ(modeOf(install + "bin/run.sh"), 0755);
        for (const std::string& record : {install + ".InstallInfo/Files.info", install + ".InstallInfo/Update.info",
                                          install + ".InstallInfo/Install.info", root + "/var/lib/orvostore/hklm.db"}) {
            const int mode = modeOf(record);
            EXPECT_NE(mode, -1) << record;
            EXPECT_EQ(mode & 022, 0) << record << " mode " << std::oct << mode;
            EXPECT_EQ(mode & 0400, 0400) << record << " mode " << std::oct << mode;
        }
    }
}
