// The application manager without a run: the jobs it loads and their order, resumption of a
// suspended setup (and refusing it when an earlier job is not done), what its end writes and
// keeps, the stored proxy settings, and the console front end's texts.
#include "AppTestSupport.h"

#include "Apps/AppManager.h"
#include "Descriptor/ConfigProxyStore.h"
#include "Ui/Console/ConsoleProgress.h"
#include "Session/SetupLog.h"
#include "Utils/FileTree.h"
#include "Utils/XmlText.h"
#include "Startup/StartupFolders.h"

#include <filesystem>
#include <sstream>
#include <gtest/gtest.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

// Fixture whose start-up holds one dependency, "Runtime", and a master, "Calc", for a manager that
// never runs its jobs.
class AppManagerTest : public AppJobFixture {
protected:
    void SetUp() override
    {
        AppJobFixture::SetUp();
        auto& s = Startup();
        // The trailing slash is kept here so the first test can check that loading strips it.
        Dependency = JobApp("http://127.0.0.1:1/svn/runtime/", 201, 1, "Runtime").DatiApp;
        Deps.clear();
        // The manager reads the dependency through MasterDipList, so Deps must stay alive for as
        // long as that pointer is set.
        Deps.push_back(std::make_unique<TDatiApp>(Dependency));
        s.MasterApp = JobApp("http://127.0.0.1:1/svn/calc", 301, 1, "Calc").DatiApp;
        s.MasterDipList = &Deps;
        s.CommandLine = TCommandLine::FromArgv(0, nullptr);
        // Starts false so the repair test can show that the manager's own decision leaves the
        // start-up object unchanged.
        s.IsSameInstallation = false;
    }
    void TearDown() override
    {
        // Deps is a member destroyed with the fixture, so the start-up must stop pointing at it
        // before the base teardown.
        Startup().MasterDipList = nullptr;
        AppJobFixture::TearDown();
    }
    // A run marker naming the job of `release`, with the path file, and a state file in that
    // job's cache working copy: what a suspended run leaves behind.
    void LeaveSuspendedRun(const TDatiApp& app)
    {
        TAppInfo info;
        info.DatiApp = app;
        // The setup folder of the job must exist before its state file can be written into it.
        ForceFolder(info.SetupDir(StartupCacheSetupDir()));
        ASSERT_TRUE(info.SaveToFile(RunMarkerFile(*TakeJobContext())));
        // A different install folder than the default, so the resume test can tell that the path
        // came from this file.
        WriteFile(PathFile(*TakeJobContext()), TestRoot() + "/opt/Orvo/Elsewhere/\n");
        // ProgressPerc 40 is read back unchanged by the resume test; StateInfo "x" is not, since a
        // resumed job reports TextSuspended instead.
        XmlSaveToFile(info.SetupDir(StartupCacheSetupDir()) + StateFileName,
                      "<App State=\"3\" StateInfo=\"x\" MaxStep=\"100\" nStep=\"0\" ProgressPerc=\"40\" "
                      "DwnFilesSize=\"10\" DwnBytes=\"20\" />");
    }
    // Collects the recognised step names in log order; all other log lines are ignored. A line is
    // matched by the pattern "; name; ", so a name only counts when it stands between separators.
    std::vector<std::string> LoggedSteps() const
    {
        std::vector<std::string> names;
        std::istringstream lines(Log());
        for (std::string line; std::getline(lines, line);)
            for (const char* name : {"stlgLoadApps", "stlgCancelSetup", "stlgCancelSuspended", "stlgEndSetup"})
                if (line.find(std::string("; ") + name + "; ") != std::string::npos)
                    names.push_back(name);
        return names;
    }

    TDatiApp Dependency;
    TDatiAppList Deps;
};

TEST_F(AppManagerTest, LoadsTheDependenciesFirstAndTheMasterLastAndCancelsAnUnstartedSetup)
{
    {
        TAppManager manager(TSyncOp::sncopInstall, nullptr, nullptr, nullptr, TakeJobContext());
        // Two jobs: the dependency at index 0 and the master last.
        ASSERT_EQ(manager.Count(), 2);
        EXPECT_EQ(manager.GetApp(0)->ProgramName(), "Runtime");
        EXPECT_EQ(manager.MasterApp()->ProgramName(), "Calc");
        EXPECT_TRUE(manager.MasterApp()->AppInfo().IsMaster);
        EXPECT_FALSE(manager.GetApp(0)->AppInfo().IsMaster);
        // The repository address loses its trailing slash.
        EXPECT_EQ(manager.GetApp(0)->AppInfo().DatiApp.SvnURL, "http://127.0.0.1:1/svn/runtime");
        EXPECT_TRUE(manager.IsStateDefault());
        EXPECT_FALSE(manager.IsStateSuspended());
        EXPECT_EQ(manager.CurrentApp(), nullptr);
        EXPECT_EQ(manager.StepName(), "");
        // The setup cache exists while the manager is alive; the check after the block shows that
        // its destructor removes it.
        EXPECT_TRUE(Exists(StartupCacheSetupDir()));
    }
    // Never started: the cache of this setup goes and the cancellation is logged.
    EXPECT_FALSE(Exists(StartupCacheSetupDir()));
    EXPECT_EQ(LoggedSteps(), (std::vector<std::string>{"stlgLoadApps", "stlgCancelSetup"}));
}

TEST_F(AppManagerTest, ASuspendedSetupIsResumedAtItsJobAndKeepsItsCacheAtTheEnd)
{
    // Suspends the dependency, which is job 0 and so has no earlier job to wait for.
    LeaveSuspendedRun(Dependency);
    {
        TAppManager manager(TSyncOp::sncopInstall, nullptr, nullptr, nullptr, TakeJobContext());
        ASSERT_EQ(manager.CurrentApp(), manager.GetApp(0));
        EXPECT_TRUE(manager.IsStateSuspended());
        EXPECT_TRUE(manager.IsSuspended());
        EXPECT_EQ(manager.ProgressPerc(), 40);
        EXPECT_EQ(manager.StateInfo(), TextSuspended);
        // The step number counts from 1, so job 0 of 2 reads "Step 1 di 2".
        EXPECT_EQ(manager.StepName(), "Step 1 di 2 - " + manager.GetApp(0)->AppName());
        // The install folder of the run comes back from the path file.
        EXPECT_EQ(manager.MasterApp()->AppPath(), TestRoot() + "/opt/Orvo/Elsewhere/");
    }
    // Unlike an unstarted setup, a suspended one keeps its marker, and it is logged as
    // stlgCancelSuspended rather than stlgCancelSetup.
    EXPECT_TRUE(Exists(RunMarkerFile(*TakeJobContext())));
    EXPECT_EQ(LoggedSteps(), (std::vector<std::string>{"stlgLoadApps", "stlgCancelSuspended"}));
}

TEST_F(AppManagerTest, AResumedJobWhosePredecessorIsNotDoneIsStoppedAndTheSetupStartsAfresh)
{
    // The master is job 1 while job 0, the dependency, is not done, so the resume is refused.
    LeaveSuspendedRun(Startup().MasterApp);
    TAppManager manager(TSyncOp::sncopInstall, nullptr, nullptr, nullptr, TakeJobContext());
    EXPECT_EQ(manager.CurrentApp(), nullptr);
    EXPECT_TRUE(manager.IsStateDefault());
    // The stopped job's persisted state is discarded.
    EXPECT_FALSE(Exists(RunMarkerFile(*TakeJobContext())));
    TAppInfo master;
    master.DatiApp = Startup().MasterApp;
    EXPECT_FALSE(Exists(master.SetupDir(StartupCacheSetupDir()) + StateFileName));
}

TEST_F(AppManagerTest, RepairModeIsDecidedIntoTheRunsValuesThatEveryJobIsHanded)
{
    struct TCase {
        const char* Name;
        const char* Beside; // the application whose "Install.info" lies beside the setup, or none
        bool Repair, Same;
        std::vector<std::string> Jobs;
    };
    const std::vector<TCase> cases = {
        {"nothing installed", nullptr, false, false, {"Runtime", "Calc"}},
        {"this application beside the setup", "Calc", true, true, {"Runtime", "Calc"}},
        {"another application beside the setup", "Writer", true, false, {"Writer"}},
    };
    // Install.info is looked up beside this executable, in TestDir()/setup.
    Startup().ExecutableFile = TestDir() + "/setup/orvostore-setup";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string beside = TestDir() + "/setup/Install.info";
        // Clears the file left by the previous case; fs::remove does not throw when the file is
        // absent.
        fs::remove(beside);
        if (c.Beside) {
            fs::create_directories(TestDir() + "/setup");
            ASSERT_TRUE(JobApp("http://127.0.0.1:1/svn/x", 301, 1, c.Beside).SaveToFile(beside));
        }
        // Case "Writer": an installed application other than the master turns the run into a
        // repair of that application alone, so the job list is just "Writer".
        TAppManager manager(TSyncOp::sncopInstall, nullptr, nullptr, nullptr, TakeJobContext());
        EXPECT_EQ(manager.IsModify(), c.Repair);
        EXPECT_EQ(manager.IsSameInstallation(), c.Same);
        std::vector<std::string> jobs;
        for (int i = 0; i < manager.Count(); ++i) {
            jobs.push_back(manager.GetApp(i)->ProgramName());
            // Each job holds a reference to the manager's single context rather than a copy.
            EXPECT_EQ(&manager.GetApp(i)->Context(), &manager.Context()) << "one copy for the whole run";
        }
        EXPECT_EQ(jobs, c.Jobs);
        // The decision is the run's own: the start-up object is left as the start-up made it.
        EXPECT_FALSE(Startup().IsAppRepair);
        EXPECT_FALSE(Startup().IsSameInstallation);
    }
}

TEST_F(AppManagerTest, AnUninstallWithoutInstallInfoHasNoJob)
{
    // An uninstall takes its jobs from Install.info; with none present there are zero jobs.
    TAppManager manager(TSyncOp::sncopUninstall, nullptr, nullptr, nullptr, TakeJobContext());
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(manager.MasterApp(), nullptr);
    EXPECT_FALSE(manager.Run());
    // Predicates over no job: "every" holds, "at least one" does not.
    EXPECT_TRUE(manager.IsUpdated());
    EXPECT_FALSE(manager.IsOneAppStateDefault());
}

TEST(AppManagerTexts, DiskNeedIsRoundedToTwoDecimalsInItsShortestForm)
{
    // 1048576*3/2 = 1572864 bytes is exactly 1.5 MB, so no trailing zero is shown; 1234567 /
    // 1048576 ≈ 1.1774, which rounds to 1.18.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 MB"}, {1048576LL * 700, "700 MB"}, {1048576LL * 3 / 2, "1.5 MB"}, {1234567, "1.18 MB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(DiskNeedText(bytes), text) << bytes;
}

TEST(ConsoleFrontEnd, ProgressLineAnswersAndColumns)
{
    TConsoleProgress p;
    p.StepName = "Step 2 di 3 - Stampa";
    p.StateInfo = "Download in corso...";
    p.Percent = 45;
    p.ShowBar = true;
    p.Detail = "1.2 MB/s - 3.0 MB di 9.0 MB, 5 sec rimanenti";
    // 45% of a 10-column bar is 4.5 columns, shown as 4 '#' and 6 '.'; the percentage is padded to
    // three characters, hence the two spaces after the bracket.
    EXPECT_EQ(FormatConsoleProgress(p, 10), "Step 2 di 3 - Stampa | Download in corso... [####......]  45% | "
                                            "1.2 MB/s - 3.0 MB di 9.0 MB, 5 sec rimanenti");
    p.ShowBar = false;
    p.Detail.clear();
    p.StepName.clear();
    // With no step, bar or detail, only the state text remains and no separators are added.
    EXPECT_EQ(FormatConsoleProgress(p, 10), "Download in corso...");
    p.ShowBar = true;
    p.Percent = 250; // never beyond a full bar
    // 250% is clamped to 100, so the 4-column bar is full.
    EXPECT_EQ(FormatConsoleProgress(p, 4), "Download in corso... [####] 100%");

    // "città" counts as five columns although 'à' takes two bytes in UTF-8.
    EXPECT_EQ(FitColumns("città di prova", 5), "città");
    // A width of 0 leaves the text whole.
    EXPECT_EQ(FitColumns("abc", 0), "abc");
    // Surrounding spaces and letter case are ignored, and the accented "sì" is accepted.
    for (const char* yes : {"s", "Si", "sì", " y ", "YES"})
        EXPECT_TRUE(IsYesAnswer(yes)) << yes;
    // Starting with 's' is not enough: "sure" is rejected.
    for (const char* no : {"", "n", "no", "sure"})
        EXPECT_FALSE(IsYesAnswer(no)) << no;
}

TEST_F(AppManagerTest, ProxySettingsAreStoredScrambledAndAPlainPasswordIsRewritten)
{
    const std::string file = GetConfigStoreFile();
    ForceFolder(fs::path(file).parent_path().string());
    // CRLF line endings and an unrelated section; both the other section and its key must survive
    // the rewrite.
    WriteFile(file, "[Other]\r\nKeep=1\r\n[Proxy]\r\nExistProxy=1\r\nHost=proxy.local\r\nPort=3128\r\n"
                    "Username=anna\r\nPassword=plain-secret\r\n");
    // Loading returns the plain password and, as a side effect, rewrites the file with that
    // password stored scrambled.
    const TConfigProxy loaded = LoadConfigProxy();
    EXPECT_TRUE(loaded.ExistProxy);
    EXPECT_EQ(loaded.Host, "proxy.local");
    EXPECT_EQ(loaded.Port, "3128");
    EXPECT_EQ(loaded.Username, "anna");
    EXPECT_EQ(loaded.Password, "plain-secret");
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find("plain-secret"), std::string::npos) << text;
    // The scrambled value is written after a "|=|" prefix.
    EXPECT_NE(text.find("Password=|=|"), std::string::npos) << text;
    EXPECT_NE(text.find("Keep=1"), std::string::npos) << text;
    // After the rewrite, other users have no read permission on the file.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::none);
    // Reading the scrambled file again yields exactly the values of the first load.
    EXPECT_EQ(LoadConfigProxy(), loaded);
}

} // namespace
