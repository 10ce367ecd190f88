// The switch to an offline-package setup: the program of the setup folder is started with the
// two switches, the step is logged and the process knows it is ending for that reason.
#include "Startup/OfflineRelaunch.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/TestEnvironment.h"
#include "Startup/StartupFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace OrvoStore;
namespace fs = std::filesystem;

TEST(OfflineRelaunch, StartsTheSetupFolderProgramWithTheOfflineSwitchesAndLogs1630)
{
    // A stand-in program in the setup folder that records its arguments and its folder.
    const std::string folder = OrvoTest::TestDir() + "/setup folder/";
    const std::string program = folder + "calc-setup";
    OrvoTest::WriteFile(program, "#!/bin/sh\necho \"$*|$(pwd)\" > \"$0.args\"\n");
    fs::permissions(program, fs::perms::owner_all);
    auto& ctx = Startup();
    ctx.ExecutableFile = program;
    ctx.CommandLine = TCommandLine();
    ctx.MasterApp.ProgramName = "Calc";
    ctx.IsRelaunchedForOffLine = false;

    EXPECT_TRUE(RelaunchForOffLineSetup());
    EXPECT_TRUE(ctx.IsRelaunchedForOffLine);
    ASSERT_TRUE(OrvoTest::WaitUntil([&] { return fs::exists(program + ".args") && fs::file_size(program + ".args") > 0; }));
    EXPECT_EQ(OrvoTest::ReadFile(program + ".args"), "-CREATEBOOT -CREASETUPOFFLINE|" + folder.substr(0, folder.size() - 1) + "\n");
    EXPECT_NE(OrvoTest::ReadFile(StartupLogFile()).find("; stlgCreaSetupOffline; "), std::string::npos);
    ctx.IsRelaunchedForOffLine = false;
    ctx.ExecutableFile.clear();
}
