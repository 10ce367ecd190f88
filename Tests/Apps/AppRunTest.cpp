// The application job running its operation on a worker thread with the console dispatcher and
// the real sync engine: over file:// for the threading, over Apache httpd with mod_dav_svn on
// 127.0.0.1 for an install end to end, a pause that ends suspended and resumes, the resume of a
// job whose process died during the transfer, and the retry ladder against a failing server.
#include "AppTestSupport.h"

#include "Ui/Console/ConsoleMainThread.h"
#include "Apps/SvnErrorText.h"
#include "Fixtures/HttpServers.h"
#include "Fixtures/SvnServer.h"
#include "Syncronize/SyncEngine.h"
#include "Startup/StartupFolders.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace OrvoStore;
using namespace OrvoTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {


// An application of 40 random files of 60 KB in eight folders, plus a few small files.
constexpr std::int64_t ContentBytes = 40 * 60000;

int FillRepository(TSvnRepository& repo)
{
    std::vector<std::string> r1{"mkdir", "bin", "mkdir", "data",
                                "put", repo.Content("#!/bin/sh\necho calc\n"), "bin/app",
                                "put", repo.Content("read me\n"), "readme.txt"};
    for (int d = 0; d < 8; ++d) {
        const std::string dir = "data/d" + std::to_string(d);
        r1.insert(r1.end(), {"mkdir", dir});
        for (int f = 0; f < 5; ++f)
            r1.insert(r1.end(), {"put", repo.Content(RandomBytes(60000, 7 + d * 10 + f)), dir + "/f" + std::to_string(f)});
    }
    return repo.Commit(r1);
}

// Every entry but the installation information, which the install adds.
std::vector<std::pair<std::string, std::string>> AppFiles(const std::string& root)
{
    auto all = TreeOf(root);
    std::erase_if(all, [](const auto& e) { return e.first.rfind(".InstallInfo", 0) == 0; });
    return all;
}

std::vector<std::pair<std::string, std::string>> Exported(const std::string& url, int revision)
{
    static int n = 0;
    const std::string dest = TestTmp() + "/export-" + std::to_string(++n);
    SvnCommand({"export", "-q", "--username", "orvo", "--password", "secret-pw", url + "@" + std::to_string(revision),
                dest});
    return AppFiles(dest);
}

// GET requests of the application's data files in Apache's access log: one per file transferred.
int DataFileGets()
{
    const std::string log = TestDir() + "/svn/access.log";
    if (!fs::exists(log))
        return 0;
    int count = 0;
    std::istringstream in(ReadFile(log));
    for (std::string line; std::getline(in, line);)
        if (line.find("\"GET ") != std::string::npos && line.find("/data/d") != std::string::npos)
            ++count;
    return count;
}
constexpr int DataFiles = 40;

// One job on the console dispatcher of the test's thread, with what its update event saw.
struct TJobRun {
    std::shared_ptr<TConsoleMainThread> Main = std::make_shared<TConsoleMainThread>();
    std::unique_ptr<TApp> App;
    std::atomic<bool> Finished{false};
    std::atomic<int> Updates{0};
    std::atomic<int> UpdatesOffMain{0};
    std::atomic<bool> SawDownloading{false};
    std::atomic<bool> SawDetail{false};
    std::atomic<bool> SawStateFileInTransfer{false};
    std::vector<TAppState> States;
    std::function<void(TJobRun&)> OnUpdate; // extra work inside the update event

    TJobRun(const TAppInfo& info, TSyncOp op = TSyncOp::sncopInstall)
    {
        App = std::make_unique<TApp>(nullptr, TConfigProxy{}, info, op, Main, TakeJobContext());
        App->SetOnUpdate([this] { Update(); });
    }
    ~TJobRun() { App.reset(); }

    void Update()
    {
        ++Updates;
        if (!Main->IsMainThread())
            ++UpdatesOffMain;
        if (States.empty() || States.back() != App->State())
            States.push_back(App->State());
        if (App->InDownloading()) {
            SawDownloading = true;
            if (App->StateDetail().find(" di ") != std::string::npos)
                SawDetail = true;
            if (fs::exists(App->StateFile()))
                SawStateFileInTransfer = true;
        }
        if (OnUpdate)
            OnUpdate(*this);
        if (!App->InRunning())
            Finished = true;
    }

    // Runs the job and serves its calls until its final notification.
    void RunToEnd()
    {
        Finished = false;
        App->Run();
        ASSERT_TRUE(Main->WaitFor([this] { return Finished.load(); }, 180s)) << "the job did not end";
    }
};

class AppRunTest : public AppJobFixture {
protected:
    void SetUp() override
    {
        AppJobFixture::SetUp();
        SetMainThread(nullptr);
    }
    static std::string InstallDir() { return TestRoot() + "/opt/Orvo/Calc/"; }
    void UseMaster(const TAppInfo& info)
    {
        Startup().MasterApp = info.DatiApp;
        Startup().MasterAppAtStart = info.DatiApp;
    }
};

// Apache with the application's repository.
struct TApacheApp {
    TSvnHttpServer Server{TestDir() + "/svn"};
    TSvnRepository* Repo = nullptr;
    int Revision = 0;
    TApacheApp()
    {
        Repo = &Server.Repository("calc");
        Revision = FillRepository(*Repo);
        Repo->ServeAsWebUser();
        Server.Start();
    }
    std::string Url() const { return Server.Url("calc"); }
};

} // namespace

TEST_F(AppRunTest, JobRunsOnItsWorkerAndReportsThroughTheMainThread)
{
    TSvnRepository repo(TestDir() + "/repo");
    const int revision = FillRepository(repo);
    const TAppInfo info = JobApp(repo.FileUrl(), 101, revision);
    UseMaster(info);

    TJobRun run(info);
    bool sawRunningAtEnd = true;
    run.OnUpdate = [&](TJobRun& r) {
        if (!r.App->InRunning())
            sawRunningAtEnd = false;
    };
    run.RunToEnd();
    EXPECT_FALSE(sawRunningAtEnd) << "the final notification sees the job as no longer running";
    EXPECT_EQ(run.UpdatesOffMain.load(), 0) << "every update event runs on the main thread";
    EXPECT_GT(run.Updates.load(), 5);
    EXPECT_EQ(run.App->State(), TAppState::asUpdated);
    EXPECT_EQ(run.App->StateInfo(), TextCompleted);
    EXPECT_EQ(run.App->InfoError(), "");
    ASSERT_FALSE(run.States.empty());
    EXPECT_NE(std::find(run.States.begin(), run.States.end(), TAppState::asInstalling), run.States.end());
    EXPECT_EQ(run.States.back(), TAppState::asUpdated);
    EXPECT_FALSE(run.App->SpeedTimerEnabled());
    EXPECT_EQ(AppFiles(InstallDir()), Exported(repo.FileUrl(), revision));
    EXPECT_FALSE(fs::exists(RunMarkerFile(*TakeJobContext())));
    EXPECT_FALSE(fs::exists(run.App->StateFile()));
    EXPECT_TRUE(fs::exists(run.App->DwnInfoFile()));
    EXPECT_TRUE(run.SawStateFileInTransfer.load() || !run.SawDownloading.load());
}

TEST_F(AppRunTest, FailingRepositoryEndsNotDoneWithTheErrorForTheUser)
{
    TSvnRepository repo(TestDir() + "/repo");
    FillRepository(repo);
    const TAppInfo info = JobApp(repo.FileUrl() + "/missing", 101, 1);
    UseMaster(info);

    TJobRun run(info);
    run.RunToEnd();
    EXPECT_EQ(run.App->State(), TAppState::asNotInstalled);
    EXPECT_NE(run.App->InfoError().find(TextErrorStopped), std::string::npos);
    EXPECT_FALSE(run.App->MsgException().empty());
    EXPECT_NE(run.App->CodError(), 0);
    EXPECT_FALSE(fs::exists(RunMarkerFile(*TakeJobContext()))) << "a failed job leaves no run marker";
    EXPECT_FALSE(fs::exists(run.App->AppInfo().SetupDir(StartupCacheSetupDir()))) << "its cache is discarded";
    EXPECT_NE(Log().find("stlgInError"), std::string::npos);
}

TEST_F(AppRunTest, InstallOverApacheEndToEnd)
{
    TApacheApp apache;
    const TAppInfo info = JobApp(apache.Url(), 101, apache.Revision);
    UseMaster(info);

    TJobRun run(info);
    EXPECT_FALSE(run.App->RegIsUpdated());
    run.RunToEnd();
    EXPECT_EQ(DataFileGets(), DataFiles) << "each data file is transferred once";
    EXPECT_TRUE(run.App->RegIsUpdated()) << "the registry records the installed release";
    EXPECT_EQ(run.App->State(), TAppState::asUpdated) << run.App->MsgException();
    EXPECT_EQ(AppFiles(InstallDir()), Exported(apache.Url(), apache.Revision));
    EXPECT_TRUE(run.SawDownloading.load());
    EXPECT_TRUE(run.SawDetail.load()) << "\"x MB di y MB\" shown during the transfer";
    EXPECT_TRUE(run.SawStateFileInTransfer.load()) << "the state file exists while the transfer runs";
    const std::string log = Log();
    for (const char* step : {"stlgAppRun", "stlgBeginInstall", "stlgSvnDownLoad", "stlgEndInstall"})
        EXPECT_NE(log.find(step), std::string::npos) << step;
    EXPECT_FALSE(fs::exists(RunMarkerFile(*TakeJobContext())));
    EXPECT_EQ(run.App->ProgressPerc(), 100);
}

TEST_F(AppRunTest, PauseEndsSuspendedAndTheNextStartResumes)
{
    TApacheApp apache;
    const TAppInfo info = JobApp(apache.Url(), 101, apache.Revision);
    UseMaster(info);
    int firstRunGets = 0;
    {
        TJobRun run(info);
        bool asked = false;
        run.OnUpdate = [&](TJobRun& r) {
            if (!asked && r.App->InDownloading() && r.App->DwnBytes() > ContentBytes / 3) {
                asked = true;
                // Suspend waits for the worker, so it runs after this call has returned.
                r.Main->Queue([&r] { r.App->Suspend(); });
            }
        };
        run.App->Run();
        ASSERT_TRUE(run.Main->WaitFor([&] { return asked && !run.App->InRunning(); }, 180s));
        EXPECT_EQ(run.App->State(), TAppState::asInstallingSuspended);
        EXPECT_EQ(run.UpdatesOffMain.load(), 0) << "also while Suspend waits, updates run on the main thread";
        EXPECT_EQ(run.App->StateInfo(), TextSuspended);
        EXPECT_TRUE(fs::exists(run.App->StateFile()));
        EXPECT_TRUE(fs::exists(RunMarkerFile(*TakeJobContext()))) << "the run marker stays for the next start";
        EXPECT_FALSE(fs::exists(InstallDir() + "readme.txt"));
        EXPECT_NE(Log().find("stlgSuspended"), std::string::npos);
        firstRunGets = DataFileGets();
    }

    // The next start of the setup: a new job resumes from the state file and the cache.
    TJobRun resumed(info);
    ASSERT_TRUE(resumed.App->LoadState());
    EXPECT_EQ(resumed.App->State(), TAppState::asInstallingSuspended);
    EXPECT_GT(resumed.App->DwnBytesDone(), ContentBytes / 3) << "the counters come from the state file";
    resumed.RunToEnd();
    const int resumedGets = DataFileGets() - firstRunGets;
    EXPECT_EQ(resumed.App->State(), TAppState::asUpdated) << resumed.App->MsgException();
    EXPECT_EQ(AppFiles(InstallDir()), Exported(apache.Url(), apache.Revision));
    EXPECT_GT(firstRunGets, 0);
    EXPECT_LT(resumedGets, DataFiles) << "only what was missing is transferred again";
    EXPECT_GE(resumedGets + firstRunGets, DataFiles);
}

// "Riprendi" in the window: the same job, paused in the middle of the transfer, runs again. What
// its front end is told never steps back within a phase, and the transfer goes on from the
// percentage the pause left.
TEST_F(AppRunTest, PauseAndRiprendiNeverShowTheProgressSteppingBack)
{
    TApacheApp apache;
    const TAppInfo info = JobApp(apache.Url(), 101, apache.Revision);
    UseMaster(info);
    TJobRun run(info);
    std::vector<std::pair<std::string, int>> seen; // the state text and the percentage of each update
    bool asked = false;
    run.OnUpdate = [&](TJobRun& r) {
        const std::pair<std::string, int> now{r.App->StateInfo(), r.App->ProgressPerc()};
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
        if (!asked && r.App->InDownloading() && r.App->DwnBytes() > ContentBytes / 3) {
            asked = true;
            r.Main->Queue([&r] { r.App->Suspend(); });
        }
    };
    run.App->Run();
    ASSERT_TRUE(run.Main->WaitFor([&] { return asked && !run.App->InRunning(); }, 180s));
    ASSERT_EQ(run.App->State(), TAppState::asInstallingSuspended);
    const std::size_t riprendi = seen.size();
    run.RunToEnd();
    EXPECT_EQ(run.App->State(), TAppState::asUpdated) << run.App->MsgException();

    std::string trace;
    for (std::size_t i = 0; i < seen.size(); ++i)
        trace += (i == riprendi ? "-- Riprendi\n" : "") + seen[i].first + " " + std::to_string(seen[i].second) + "%\n";
    for (std::size_t i = 1; i < seen.size(); ++i) {
        if (seen[i].first == seen[i - 1].first) {
            EXPECT_GE(seen[i].second, seen[i - 1].second) << "at update " << i << "\n" << trace;
        }
    }
    int paused = -1, resumed = -1;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].first != "Download in corso...")
            continue;
        if (i < riprendi)
            paused = seen[i].second;
        else if (resumed < 0)
            resumed = seen[i].second;
    }
    ASSERT_GT(paused, 0) << trace;
    EXPECT_GE(resumed, paused) << trace;
}

// A process that dies during the transfer leaves the cache and the state file as they were at
// that moment; the next start resumes from them. The worker is held inside its update event
// while the cache is copied, so the copy is exactly what a kill at that point leaves on disk.
TEST_F(AppRunTest, JobKilledDuringTheTransferResumesFromItsCache)
{
    TApacheApp apache;
    const TAppInfo info = JobApp(apache.Url(), 101, apache.Revision);
    UseMaster(info);
    const std::string cache = StartupCacheSetupDir();
    const std::string snapshot = TestDir() + "/cache-at-kill";
    {
        TJobRun run(info);
        bool taken = false;
        run.OnUpdate = [&](TJobRun& r) {
            if (!taken && r.App->InDownloading() && r.App->DwnBytes() > ContentBytes / 3) {
                taken = true;
                ASSERT_TRUE(fs::exists(r.App->StateFile())) << "no state file while the transfer runs";
                ASSERT_TRUE(fs::exists(RunMarkerFile(*TakeJobContext())));
                fs::copy(cache, snapshot, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
                r.Main->Queue([&r] { r.App->Stop(); });
            }
        };
        run.App->Run();
        ASSERT_TRUE(run.Main->WaitFor([&] { return taken && !run.App->InRunning(); }, 180s));
        EXPECT_EQ(run.App->State(), TAppState::asNotInstalled);
    }
    // The disk as the killed process left it.
    fs::remove_all(cache);
    fs::copy(snapshot, cache, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const int before = DataFileGets();

    TJobRun resumed(info);
    ASSERT_TRUE(resumed.App->LoadState()) << "the state file written at the start of the transfer is found";
    resumed.RunToEnd();
    const int resumedGets = DataFileGets() - before;
    EXPECT_EQ(resumed.App->State(), TAppState::asUpdated) << resumed.App->MsgException();
    EXPECT_EQ(AppFiles(InstallDir()), Exported(apache.Url(), apache.Revision));
    EXPECT_GT(before, 0);
    EXPECT_LT(resumedGets, DataFiles) << "the cache was kept, not downloaded again";
}

// The same with a real SIGKILL: a child process runs the job and kills itself in the middle of
// the transfer; this process then starts again from what the child left on disk.
TEST_F(AppRunTest, JobResumesAfterSigkillDuringTheTransfer)
{
    TApacheApp apache;
    const TAppInfo info = JobApp(apache.Url(), 101, apache.Revision);
    UseMaster(info);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child: no assertions, no exit handlers; it either dies by its own SIGKILL or
        // reports with its exit code what went wrong.
        TJobRun run(info);
        run.OnUpdate = [](TJobRun& r) {
            if (r.App->InDownloading() && r.App->DwnBytes() > ContentBytes / 3)
                kill(getpid(), SIGKILL);
        };
        run.App->Run();
        run.Main->WaitFor([&run] { return run.Finished.load(); }, 120s);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    const int before = DataFileGets();
    EXPECT_TRUE(fs::exists(RunMarkerFile(*TakeJobContext()))) << "the run marker tells the next start which job to resume";

    TJobRun resumed(info);
    ASSERT_TRUE(resumed.App->LoadState());
    EXPECT_EQ(resumed.App->State(), TAppState::asInstallingSuspended);
    resumed.RunToEnd();
    const int resumedGets = DataFileGets() - before;
    EXPECT_EQ(resumed.App->State(), TAppState::asUpdated) << resumed.App->MsgException();
    EXPECT_EQ(AppFiles(InstallDir()), Exported(apache.Url(), apache.Revision));
    EXPECT_GT(before, 0);
    EXPECT_LT(resumedGets, DataFiles) << "the cache was kept, not downloaded again";
}

// An installed application brought to a newer release by an update job: only the changes are
// transferred and the amounts are those of the update.
TEST_F(AppRunTest, UpdateJobOverApache)
{
    TApacheApp apache;
    const TAppInfo first = JobApp(apache.Url(), 101, apache.Revision);
    UseMaster(first);
    {
        TJobRun install(first);
        install.RunToEnd();
        ASSERT_EQ(install.App->State(), TAppState::asUpdated) << install.App->MsgException();
    }
    const int revision = apache.Repo->Commit({"put", apache.Repo->Content("read me 2\n"), "readme.txt", "put",
                                              apache.Repo->Content(RandomBytes(60000, 999)), "data/d0/new"});
    apache.Server.GrantAccess();
    const TAppInfo second = JobApp(apache.Url(), 102, revision);
    UseMaster(second);
    const int before = DataFileGets();

    TJobRun update(second, TSyncOp::sncopUpdate);
    EXPECT_EQ(update.App->State(), TAppState::asNotUpdated);
    std::int64_t updateSize = 0;
    update.OnUpdate = [&](TJobRun& r) {
        if (r.App->InDownloading())
            updateSize = std::max(updateSize, r.App->FilesUpdateSize());
    };
    update.RunToEnd();
    const int gets = DataFileGets() - before;
    EXPECT_EQ(update.App->State(), TAppState::asUpdated) << update.App->MsgException();
    EXPECT_EQ(AppFiles(InstallDir()), Exported(apache.Url(), revision));
    EXPECT_LE(gets, 1) << "only the new data file";
    EXPECT_GT(updateSize, 0);
    EXPECT_LT(updateSize, ContentBytes);
}

// The server goes away in the middle of the transfer: a connection failure, so the job ends
// suspended with its state file, and a later start resumes once the server is back.
TEST_F(AppRunTest, ConnectionLostDuringTheTransferLeavesTheJobSuspended)
{
    TApacheApp apache;
    const TAppInfo info = JobApp(apache.Url(), 101, apache.Revision);
    UseMaster(info);
    {
        TJobRun run(info);
        bool stopped = false;
        run.OnUpdate = [&](TJobRun& r) {
            if (!stopped && r.App->InDownloading() && r.App->DwnBytes() > ContentBytes / 3) {
                stopped = true;
                apache.Server.Stop();
            }
        };
        run.RunToEnd();
        ASSERT_TRUE(stopped);
        EXPECT_EQ(run.App->State(), TAppState::asInstallingSuspended) << run.App->MsgException();
        EXPECT_EQ(run.App->InfoError(), TextConnectionProblem);
        EXPECT_TRUE(fs::exists(run.App->StateFile()));
        EXPECT_TRUE(fs::exists(RunMarkerFile(*TakeJobContext())));
        EXPECT_NE(Log().find("stlgInError"), std::string::npos);
    }
    apache.Server.Start();
    TJobRun resumed(info);
    ASSERT_TRUE(resumed.App->LoadState());
    resumed.RunToEnd();
    EXPECT_EQ(resumed.App->State(), TAppState::asUpdated) << resumed.App->MsgException();
    EXPECT_EQ(AppFiles(InstallDir()), Exported(apache.Url(), apache.Revision));
}

// A server that answers every request with an error: the ladder writes its values into the
// "servers" file in order, switches to https, restores the default configuration, then shows
// the error text and gives up.
TEST_F(AppRunTest, RetryLadderAgainstAFailingServer)
{
    fs::create_directories(TestDir() + "/www");
    TFaultHttpServer server(TestDir() + "/www");
    server.Start();
    // A refusal that a port meant for https gives a plain request: https on the port may help,
    // so every rung is climbed (a server error would show a plain server, and skip https).
    const TAppInfo info = JobApp(server.BaseUrl() + "/status/400/svn/calc", 101, 1);
    UseMaster(info);

    TJobRun run(info);
    std::vector<std::string> serversSeen;
    run.OnUpdate = [&](TJobRun& r) {
        const std::string servers = r.App->ServersFile();
        const std::string text = fs::exists(servers) ? ReadFile(servers) : "<none>";
        if (serversSeen.empty() || serversSeen.back() != text)
            serversSeen.push_back(text);
    };
    run.RunToEnd();

    EXPECT_EQ(run.App->RetryLast(), TRetryType::rtNone) << "the ladder ran to its end";
    const int code = run.App->CodError();
    const std::string log = Log();
    const auto at = [&log](const std::string& what) { return log.find(what); };
    const std::string nameVers = run.App->NameVers(true, true, true);
    const bool timeoutCode = code == 175002 || code == 175012;
    ASSERT_NE(at("rtHttpNoChunkedRequests " + nameVers), std::string::npos) << log;
    ASSERT_NE(at("rtHttps " + nameVers), std::string::npos);
    ASSERT_NE(at("rtHttpsDefault " + nameVers), std::string::npos);
    EXPECT_LT(at("rtHttpNoChunkedRequests "), at("rtHttps "));
    EXPECT_LT(at("rtHttps "), at("rtHttpsDefault "));
    if (timeoutCode) {
        ASSERT_NE(at("rtHttpCodError:"), std::string::npos);
        EXPECT_LT(at("rtHttpCodError:"), at("rtHttpNoChunkedRequests "));
    }
    // Only the https step spoke TLS: the steps after it went back to the descriptor's address.
    EXPECT_EQ(run.App->AppInfo().DatiApp.SvnURL.rfind("http://", 0), 0u);

    // The servers file went through its values in order before the folder was deleted.
    bool sawChunked = false;
    bool chunkedBeforeTimeout = false;
    for (const auto& text : serversSeen) {
        if (text.find("http-chunked-requests = no") != std::string::npos)
            sawChunked = true;
        if (timeoutCode && text.find("http-chunked-requests = no") != std::string::npos &&
            text.find("http-timeout = 60") == std::string::npos)
            chunkedBeforeTimeout = true;
    }
    EXPECT_TRUE(sawChunked);
    EXPECT_FALSE(chunkedBeforeTimeout);

    const auto messages = FrontEnd->Taken();
    if (SvnErrorText(code).empty()) {
        EXPECT_TRUE(messages.empty());
    } else {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, "[" + std::to_string(code) + "] " + SvnErrorText(code));
    }
    EXPECT_FALSE(run.App->IsUpdated());
}
