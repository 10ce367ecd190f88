// The run's copy of the start-up values: what it takes from the start-up object, that it stays
// as it was taken while the start-up object changes, the worker's scope that the setup log
// follows, and the guard that fails a test reading the start-up object off the main thread.
#include "Session/JobContext.h"
#include "Session/SetupLog.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"

#include "Descriptor/AppSetupList.h"
#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"
#include "Platform/SystemPaths.h"
#include "Startup/StartupFolders.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

// The program, folder and name all come from `name`, with a fixed licence, so the tests tell
// contexts apart by program name and release.
TDatiApp Master(const std::string& name, std::int64_t release)
{
    TDatiApp d;
    d.ProgramName = name;
    d.AppDirName = name;
    d.Nome = name + "_IT";
    d.IDLicenza = "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B";
    d.Id_RilascioOrvoStore = release;
    return d;
}

} // namespace

TEST(JobContext, TakesTheStartupValuesOfTheMoment)
{
    // Every value the context copies is set to something distinct, so each can be traced into the
    // copy.
    auto& s = Startup();
    // Create-boot together with web data, set below, gives type 51.
    s.CommandLine = TCommandLine({"-CREATEBOOT", "-SILENTMODE"});
    s.MasterApp = Master("Writer", 12000);
    s.MasterAppAtStart = Master("Calc", 11516);
    auto list = std::make_unique<TAppSetupList>();
    auto setup = std::make_unique<TAppSetup>();
    // Only the TDatiApp part of the setup is assigned; its single dependency is the one the
    // context's MasterDips must hold.
    static_cast<TDatiApp&>(*setup) = Master("Writer", 12000);
    setup->LsDip->push_back(std::make_unique<TDatiApp>(Master("Runtime", 7)));
    list->Add(std::move(setup));
    s.AppSetupList = std::move(list);
    s.SelectMasterSetup(0);
    s.IsWebCDAvailable = true;
    s.IsUpdateByWebCD = true;
    s.IsAppRepair = true;
    s.DirCacheDataFilesMaster = "/srv/master/";
    s.IdLocalMachine = "{11111111-2222-3333-4444-555555555555}";

    // The context is taken once here; everything after checks that it no longer follows the
    // start-up object.
    const TJobContext c = JobContextOf(s);
    EXPECT_TRUE(c.CommandLine.IsCreateBoot());
    EXPECT_TRUE(c.CommandLine.IsSilentMode());
    EXPECT_EQ(c.MasterApp.ProgramName, "Writer");
    EXPECT_EQ(c.MasterAppAtStart.ProgramName, "Calc");
    ASSERT_EQ(c.MasterDips.size(), 1u);
    EXPECT_EQ(c.MasterDips[0].ProgramName, "Runtime");
    ASSERT_EQ(c.AllDips.size(), 1u);
    EXPECT_EQ(c.TypeSetup, 51) << "an offline package with web data";
    EXPECT_EQ(c.TypeSetup, s.GetTypeSetup());
    EXPECT_TRUE(c.IsWebCDAvailable);
    EXPECT_TRUE(c.IsModify());
    EXPECT_EQ(c.DirCacheDataFilesMaster, "/srv/master/");
    EXPECT_EQ(c.IdLocalMachine, s.IdLocalMachine);
    EXPECT_EQ(c.VersioneSetup, OrvoStoreSetupVersion);
    EXPECT_EQ(c.ExecutableFile, Platform::ExecutablePath()) << "no program file given: the running one";

    // A copy: what the start-up object does afterwards does not reach it.
    s.MasterApp = Master("Other", 1);
    // The list and the dependency list are dropped: the context still holding one dependency shows
    // it kept its own copy.
    s.CommandLine = TCommandLine();
    s.AppSetupList.reset();
    s.MasterDipList = nullptr;
    s.IsWebCDAvailable = false;
    EXPECT_EQ(c.MasterApp.ProgramName, "Writer");
    EXPECT_EQ(c.MasterDips.size(), 1u);
    // The cache folder takes the type and the current master's release (51_12000), the resource
    // folder the release of the master at start (51_11516). The start-up object's own cache folder
    // now reads 0_1: with the command line and web data cleared the type is 0, and "Other" has
    // release 1.
    EXPECT_EQ(GetCacheSetupDir(c), TestTmp() + "/~OrvoStoreSetup/Cache/51_12000/");
    EXPECT_EQ(GetResourceSetupDir(c), TestTmp() + "/~OrvoStoreSetup/Resource/51_11516/");
    EXPECT_EQ(StartupCacheSetupDir(), TestTmp() + "/~OrvoStoreSetup/Cache/0_1/");
}

TEST(JobContext, AWorkersLogLinesNameTheRunItWasHanded)
{
    auto& s = Startup();
    s.ExecutableFile = "/opt/setups/calc-setup";
    s.MasterApp = Master("Calc", 11516);
    s.MasterAppAtStart = s.MasterApp;
    // The shared pointer is captured by value, so the worker keeps the context alive while the
    // main thread changes the start-up object.
    const auto context = TakeJobContext();
    // The main thread moves on (the chooser picks another master) while the worker runs.
    s.MasterApp = Master("Writer", 12000);

    std::thread worker([context] {
        // Scopes nest: leaving the inner one restores the outer context rather than clearing it.
        const TJobContextScope scope(context);
        EXPECT_EQ(ThreadJobContext(), context.get());
        {
            auto other = std::make_shared<const TJobContext>(*context);
            const TJobContextScope inner(other);
            EXPECT_EQ(ThreadJobContext(), other.get());
        }
        EXPECT_EQ(ThreadJobContext(), context.get()) << "the outer scope is back";
        // Written under Calc's context, so the line goes to Calc's log file.
        WriteLog(stlgSyncCreateSetupDir, "from the worker");
    });
    worker.join();
    // The main thread has no context, so its line goes to the start-up log, which now follows
    // Writer at release 12000.
    EXPECT_EQ(ThreadJobContext(), nullptr);
    WriteLog(stlgSyncCreateSetupDir, "from the main thread");

    // Log lines carry the program name and release as fields separated by "; ".
    const std::string calc = ReadFile(GetLogFile(*context));
    EXPECT_NE(calc.find("; Calc; "), std::string::npos) << calc;
    EXPECT_NE(calc.find("; 11516; "), std::string::npos) << calc;
    EXPECT_NE(calc.find("from the worker"), std::string::npos) << calc;
    EXPECT_EQ(calc.find("from the main thread"), std::string::npos) << calc;
    const std::string writer = ReadFile(StartupLogFile());
    EXPECT_NE(writer.find("from the main thread"), std::string::npos) << writer;
    EXPECT_NE(writer.find("; 12000; "), std::string::npos) << writer;
}

// Run by the next test in a process of its own: reads the start-up object from a second thread.
TEST(JobContext, ChildOnlyReadsTheStartupObjectOffTheMainThread)
{
    // The read from a second thread is what the guard counts; the test has no checks of its own.
    std::thread reader([] { (void)Startup().MasterApp.ProgramName.size(); });
    reader.join();
}

TEST(JobContext, ATestReadingTheStartupObjectOffTheMainThreadFails)
{
    // Only the reading test runs, in a child process; it must fail through the guard's message
    // while gtest counts its own checks as passed.
    const TToolResult child = RunTestsInChild({}, "JobContext.ChildOnlyReadsTheStartupObjectOffTheMainThread");
    EXPECT_NE(child.ExitCode, 0) << child.Output;
    EXPECT_NE(child.Output.find("JobContext.ChildOnlyReadsTheStartupObjectOffTheMainThread: the start-up object was "
                                "read 1 time(s) off the main thread"),
              std::string::npos)
        << child.Output;
    EXPECT_NE(child.Output.find("[  PASSED  ] 1 test"), std::string::npos) << "the test's own checks pass";
}
