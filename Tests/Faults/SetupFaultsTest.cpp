// The setup program against a failing world, end to end: exit codes and texts that tell the
// truth after normal runs, a server that goes away, stalls or cuts its connections in the middle
// of a transfer, a setup stopped for longer than a stall, wrong credentials, a server that answers
// every request with an error, a setup service that never answers, a full disk.
#include "Fixtures/HttpServers.h"
#include "Fixtures/ServerProcess.h"
#include "Faults/SetupRunFixture.h"
#include "Utils/ProcessUtils.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <thread>

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> Silent = {"-SILENTMODE", "-FORCECONNECTION"};

std::vector<std::string> Args(const std::string& setup, std::vector<std::string> more = {})
{
    std::vector<std::string> argv = {setup};
    argv.insert(argv.end(), Silent.begin(), Silent.end());
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
}

std::vector<std::string> StepNames(const std::string& logFile)
{
    std::vector<std::string> names;
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);) {
        std::size_t start = 0, pos, field = 0;
        while ((pos = line.find("; ", start)) != std::string::npos && field < 16) {
            start = pos + 2;
            ++field;
        }
        if (field == 16)
            names.push_back(line.substr(start, line.find("; ", start) - start));
    }
    return names;
}

// Waits for a child started with Start(); -1 when it is still running after `seconds`.
int WaitForExit(pid_t pid, double seconds)
{
    if (!WaitUntil([&] { return !ProcessAlive(pid); }, seconds))
        return -1;
    return Platform::WaitForProcess(pid);
}

// The process whose image is the file at `image`; -1 when none runs it.
pid_t ProcessOfImage(const std::string& image)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (ProcessImagePath(pid) == image)
            return pid;
    }
    return -1;
}

std::size_t CountOf(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

const std::string TextDone = "L'installazione è stata completata in: ";
const std::string TextSuspendedEnd = "Operazione sospesa. Avvia di nuovo il setup per riprendere.";

class SetupFaults : public TSetupRunFixture {};

} // namespace

TEST_F(SetupFaults, InstallUpdateRepairAndUninstallEndWithZeroAndTheirSuccessText)
{
    StartServer(12, 4096, 0, true);
    const std::string setup = PackSetup(Calc);
    const auto install = Run(Args(setup));
    ASSERT_EQ(install.ExitCode, 0) << install.Output;
    EXPECT_NE(install.Output.find(TextDone + InstallDir(Calc)), std::string::npos) << install.Output;

    // A newer release of the master: the dependency is installed already and is not run again,
    // which must not end the setup before the master runs.
    TFaultApp newer = Calc;
    newer.Release = Calc.Release + 1;
    newer.Revision = SecondRevision;
    const std::string update = PackSetup(newer, Named("calc-update"));
    const auto updated = Run(Args(update));
    EXPECT_EQ(updated.ExitCode, 0) << updated.Output;
    EXPECT_NE(updated.Output.find(TextDone + InstallDir(Calc)), std::string::npos) << updated.Output;
    ExpectInstalledExport(Calc, SecondRevision);
    auto steps = StepNames(LogFile());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "stlgCancelSetup"), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "stlgEndSetup"), 2);
    EXPECT_EQ(steps.back(), "stlgEndSetup");

    // The same release again is a repair.
    const auto repaired = Run(Args(update));
    EXPECT_EQ(repaired.ExitCode, 0) << repaired.Output;
    EXPECT_NE(repaired.Output.find(TextDone), std::string::npos) << repaired.Output;
    ExpectInstalledExport(Calc, SecondRevision);

    const auto removed = Run(Args(InstallDir(Calc) + ".InstallInfo/Calc Installer.exe", {"-UNISTALL"}));
    EXPECT_EQ(removed.ExitCode, 0) << removed.Output;
    EXPECT_NE(removed.Output.find("Rimozione completata."), std::string::npos) << removed.Output;
    EXPECT_FALSE(fs::exists(InstallDir(Calc)));
}

TEST_F(SetupFaults, AHostileUpdateInfoIsRefusedWithOneAndItsReason)
{
    StartServer(12, 4096, 0, true);
    const auto install = Run(Args(PackSetup(Calc)));
    ASSERT_EQ(install.ExitCode, 0) << install.Output;

    // The saved working copy of the installation is replaced by an archive whose entry climbs out.
    const std::string updateInfo = InstallDir(Calc) + ".InstallInfo/Update.info";
    ASSERT_TRUE(fs::exists(updateInfo));
    const auto crafted = Platform::Spawn({"python3", "-c",
                                          "import sys, zipfile\n"
                                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                          "    z.writestr('../../../../escaped.txt', 'x')\n",
                                          updateInfo});
    ASSERT_EQ(crafted.ExitCode, 0);

    TFaultApp newer = Calc;
    newer.Release = Calc.Release + 1;
    newer.Revision = SecondRevision;
    const auto refused = Run(Args(PackSetup(newer, Named("calc-update"))));
    EXPECT_EQ(refused.ExitCode, 1) << refused.Output;
    EXPECT_NE(refused.Output.find("ERRORE: "), std::string::npos) << refused.Output;
    // The reason names the refused archive.
    EXPECT_NE(refused.Output.find("Motivo: "), std::string::npos) << refused.Output;
    EXPECT_NE(refused.Output.find("Update.info"), std::string::npos) << refused.Output;
    EXPECT_EQ(refused.Output.find("L'installazione è stata completata"), std::string::npos) << refused.Output;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(TestDir(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        EXPECT_NE(it->path().filename(), "escaped.txt") << it->path();
}

namespace {

// Apache stopped in the middle of the download, reached directly or over a long line.
struct TServerStopRow {
    const char* Name;
    int LatencyMs; // 0: no relay between the setup and Apache
    // Apache's pace per answer. Over the line the setup reads later than Apache writes; a faster
    // server has written the rest of the files into its socket buffers by the time it is stopped
    // (they still arrive, and the install rightly completes), so the stop would cut nothing.
    int RateKiBps;
};
// A row prints as its name (the name ctest lists the case by).
void PrintTo(const TServerStopRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

const TServerStopRow ServerStopRows[] = {
    {"Direct", 0, 512},
    // After the stop the relay still accepts connections and closes them at once, as a TCP relay
    // in front of a dead server does: the library keeps reconnecting without ever being answered.
    {"Latency100ms", 100, 96},
};

class ServerStopped : public TSetupRunFixture, public ::testing::WithParamInterface<TServerStopRow> {};

} // namespace

TEST_P(ServerStopped, DuringTheDownloadSuspendsAndTheNextStartResumes)
{
    StartServer(40, 64 * 1024, GetParam().RateKiBps);
    TServerProcess relay;
    std::string url;
    if (GetParam().LatencyMs > 0) {
        const int port = FreeTcpPort();
        relay.Start({"python3", std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/stall_relay.py", "--port",
                     std::to_string(port), "--target", std::to_string(Server->Port()), "--latency-ms",
                     std::to_string(GetParam().LatencyMs)},
                    TestTmp() + "/relay.log");
        ASSERT_TRUE(WaitForTcpPort(port, 10000));
        url = "http://127.0.0.1:" + std::to_string(port) + "/svn/" + Calc.Repo;
    }
    const std::string setup = url.empty() ? PackSetup(Calc) : PackSetup(Calc, WithUrl(url));
    const pid_t pid = Start(Args(setup));
    ASSERT_GT(pid, 0);
    TChildGuard guard;
    guard.Add(pid);
    ASSERT_TRUE(WaitUntil([&] { return TreeBytes(CacheRoot()) > 700 * 1024; }, 60.0)) << Output();
    Server->Stop();
    // A lost connection is an error of the transfer: never a death by SIGPIPE (141).
    EXPECT_EQ(WaitForExit(pid, 300.0), 2) << Output();
    EXPECT_NE(Output().find(TextSuspendedEnd), std::string::npos) << Output();
    EXPECT_FALSE(fs::exists(InstallDir(Calc)));

    Server->Start();
    const auto again = Run(Args(setup));
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
    EXPECT_NE(again.Output.find("Operazione sospesa: "), std::string::npos) << again.Output;
    ExpectInstalledExport(Calc, Calc.Revision);
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerStopped, ::testing::ValuesIn(ServerStopRows),
                         [](const ::testing::TestParamInfo<TServerStopRow>& info) { return info.param.Name; });

TEST_F(SetupFaults, AWrongPasswordEndsWithOneAndAnAuthenticationText)
{
    StartServer(2, 1024);
    const std::string setup = PackSetup(Calc, WithPassword("not-the-password"));
    const auto run = Run(Args(setup));
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_NE(run.Output.find("[170001] Autenticazione sul server fallita!"), std::string::npos) << run.Output;
    // No step of the ladder ran: nothing was retried, nothing sent over TLS to the plain port.
    const auto steps = StepNames(LogFile());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "stlgRetryRun"), 0);
    EXPECT_EQ(Server->ErrorLog().find("SSL"), std::string::npos);
    EXPECT_FALSE(fs::exists(InstallDir(Calc)));
}

TEST_F(SetupFaults, AStalledServerEndsAsALostConnectionAndTheNextStartResumes)
{
    StartServer(40, 64 * 1024, 256);
    TServerProcess relay;
    const int port = FreeTcpPort();
    relay.Start({"python3", std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/stall_relay.py", "--port",
                 std::to_string(port), "--target", std::to_string(Server->Port())},
                TestTmp() + "/relay.log");
    ASSERT_TRUE(WaitForTcpPort(port, 10000));
    const std::string setup =
        PackSetup(Calc, WithUrl("http://127.0.0.1:" + std::to_string(port) + "/svn/" + Calc.Repo));
    // A shorter limit than the minute users get keeps the test short; the watch is the same.
    const pid_t pid = Start(Args(setup), {"ORVOSTORE_TRANSFER_STALL_SECONDS=10"});
    ASSERT_GT(pid, 0);
    TChildGuard guard;
    guard.Add(pid);
    ASSERT_TRUE(WaitUntil([&] { return TreeBytes(CacheRoot()) > 500 * 1024; }, 60.0)) << Output();
    kill(relay.Pid(), SIGUSR1);
    // The progress says it waits for the server; the transfer is tried once more on a new
    // connection (the stalled one had moved files), then the job is suspended.
    EXPECT_EQ(WaitForExit(pid, 120.0), 2) << Output();
    EXPECT_NE(Output().find("In attesa di risposta dal server..."), std::string::npos) << Output();
    EXPECT_NE(Output().find("Problemi con la connessione a internet."), std::string::npos) << Output();
    EXPECT_NE(Output().find(TextSuspendedEnd), std::string::npos) << Output();

    kill(relay.Pid(), SIGUSR2);
    const auto again = Run(Args(setup));
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
    ExpectInstalledExport(Calc, Calc.Revision);
}

// A relay that drops every connection after 200 KiB: each attempt keeps the files it brought,
// so the checkout goes on where the last one stopped, in the same run, until it is complete.
TEST_F(SetupFaults, AConnectionCutEvery200KiBIsContinuedInTheSameRun)
{
    StartServer(40, 64 * 1024);
    TServerProcess relay;
    const int port = FreeTcpPort();
    relay.Start({"python3", std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/stall_relay.py", "--port",
                 std::to_string(port), "--target", std::to_string(Server->Port()), "--cut-bytes", "204800"},
                TestTmp() + "/relay.log");
    ASSERT_TRUE(WaitForTcpPort(port, 10000));
    const std::string setup =
        PackSetup(Calc, WithUrl("http://127.0.0.1:" + std::to_string(port) + "/svn/" + Calc.Repo));
    const auto run = Run(Args(setup));
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    ExpectInstalledExport(Calc, Calc.Revision);
    // The connections were really cut, and what came before a cut was not fetched again.
    EXPECT_GE(CountOf(StepNames(LogFile()), "stlgRetryRun"), 5u);
    EXPECT_LT(Server->AccessLogBytes(), 2 * AppBytes);
}

// A laptop that sleeps in the middle of a download: the setup is stopped (SIGSTOP) for longer
// than the stall limit, and its network is away for a moment more after it runs again
// (SIGCONT), so nothing waits to be read when it wakes. The server was never silent while the
// setup ran: the transfer goes on and finishes, no stall is reported.
TEST_F(SetupFaults, ASetupStoppedLongerThanTheStallLimitGoesOnWhenItRunsAgain)
{
    StartServer(24, 64 * 1024, 96);
    TServerProcess relay;
    const int port = FreeTcpPort();
    relay.Start({"python3", std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/stall_relay.py", "--port",
                 std::to_string(port), "--target", std::to_string(Server->Port())},
                TestTmp() + "/relay.log");
    ASSERT_TRUE(WaitForTcpPort(port, 10000));
    const std::string setup =
        PackSetup(Calc, WithUrl("http://127.0.0.1:" + std::to_string(port) + "/svn/" + Calc.Repo));
    const pid_t pid = Start(Args(setup), {"ORVOSTORE_TRANSFER_STALL_SECONDS=4"});
    ASSERT_GT(pid, 0);
    TChildGuard guard;
    guard.Add(pid);
    ASSERT_TRUE(WaitUntil([&] { return TreeBytes(CacheRoot()) > 300 * 1024; }, 60.0)) << Output();
    // The temporary copy does the work; the first process only waits for it.
    const pid_t worker = ProcessOfImage(TempArea() + "Resource/0_" + std::to_string(Calc.Release) + "/calc-setup");
    ASSERT_GT(worker, 0);
    kill(relay.Pid(), SIGUSR1);
    ASSERT_EQ(kill(worker, SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::seconds(8));
    ASSERT_EQ(kill(worker, SIGCONT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(relay.Pid(), SIGUSR2);
    EXPECT_EQ(WaitForExit(pid, 120.0), 0) << Output();
    ExpectInstalledExport(Calc, Calc.Revision);
    const std::string log = ReadFile(LogFile());
    EXPECT_EQ(log.find("Nessun dato ricevuto dal server"), std::string::npos) << log;
    EXPECT_EQ(CountOf(StepNames(LogFile()), "stlgRetryRun"), 0u) << log;
}

namespace {

// An update or a repair that fails on the server's side: the user's installation stays the old
// release, whole, and keeps its saved working copy ("Update.info"); the run's cache working
// copy stays too. The next start that the server answers updates from them, fetching only what
// changed, not the application.
struct TKeptCacheRow {
    const char* Name;
    bool SameRelease;     // a repair of the installed release, else an update to the next one
    bool RefusedPassword; // the failing run's password is refused, else its connections are cut
};
// A row prints as its name (the name ctest lists the case by).
void PrintTo(const TKeptCacheRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

const TKeptCacheRow KeptCacheRows[] = {
    {"UpdateRefusedForItsPassword", false, true},
    {"RepairRefusedForItsPassword", true, true},
    {"UpdateWhoseConnectionsAreCutBeforeAFileArrives", false, false},
};

class KeptCache : public TSetupRunFixture, public ::testing::WithParamInterface<TKeptCacheRow> {
protected:
    // Apache behind a relay, cutting every connection after ACutBytes when not 0.
    void StartRelay(int ACutBytes)
    {
        Relay.Stop();
        std::vector<std::string> argv = {"python3", std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/stall_relay.py",
                                         "--port", std::to_string(RelayPort), "--target",
                                         std::to_string(Server->Port())};
        if (ACutBytes > 0)
            argv.insert(argv.end(), {"--cut-bytes", std::to_string(ACutBytes)});
        Relay.Start(argv, TestTmp() + "/relay.log");
        ASSERT_TRUE(WaitForTcpPort(RelayPort, 10000));
    }
    std::string RelayUrl() const { return "http://127.0.0.1:" + std::to_string(RelayPort) + "/svn/" + Calc.Repo; }

    TServerProcess Relay;
    int RelayPort = FreeTcpPort();
};

} // namespace

TEST_P(KeptCache, AFailureOnTheServersSideKeepsWhatTheNextStartUpdatesFrom)
{
    const TKeptCacheRow& row = GetParam();
    StartServer(12, 64 * 1024);
    StartRelay(0);
    ASSERT_EQ(Run(Args(PackSetup(Calc, WithUrl(RelayUrl())))).ExitCode, 0);
    const std::string updateInfo = InstallDir(Calc) + ".InstallInfo/Update.info";
    ASSERT_TRUE(fs::exists(updateInfo));
    const std::string saved = ReadFile(updateInfo);

    TFaultApp target = Calc;
    if (!row.SameRelease) {
        target.Release = Calc.Release + 1;
        target.Revision = SecondRevision;
    } else {
        // A repair from the working copy the install kept asks the server nothing: without it
        // (the user cleared the temporary area) the repair needs the server.
        fs::remove_all(TempArea() + "WorkingCopies");
    }
    TPackOptions options = WithUrl(RelayUrl());
    options.Name = "calc-update";
    if (row.RefusedPassword)
        options.Password = "not-the-password";
    else
        StartRelay(16 * 1024); // the changed file is 64 KiB: it never arrives whole
    const auto failed = Run(Args(PackSetup(target, options)));
    if (row.RefusedPassword) {
        EXPECT_EQ(failed.ExitCode, 1) << failed.Output;
        EXPECT_NE(failed.Output.find("[170001] Autenticazione sul server fallita!"), std::string::npos) << failed.Output;
    } else {
        EXPECT_EQ(failed.ExitCode, 2) << failed.Output;
    }
    ExpectInstalledExport(Calc, Calc.Revision);
    ASSERT_TRUE(fs::exists(updateInfo)) << "the saved working copy of the installation is gone";
    EXPECT_TRUE(ReadFile(updateInfo) == saved) << "the saved working copy of the installation changed";
    const std::string release = std::to_string(target.Release);
    EXPECT_TRUE(fs::is_directory(CacheRoot() + "0_" + release + "/~" + release + "/.svn"))
        << "the cache working copy is gone";

    StartRelay(0);
    const std::int64_t servedBefore = Server->AccessLogBytes();
    options.Password.clear();
    const auto again = Run(Args(PackSetup(target, options)));
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
    ExpectInstalledExport(Calc, target.Revision);
    // The second revision changes one file of the twelve: far less than the application.
    const std::int64_t served = Server->AccessLogBytes() - servedBefore;
    EXPECT_LT(served, AppBytes / 4) << "served " << served << " of " << AppBytes << "\n" << again.Output;
}

INSTANTIATE_TEST_SUITE_P(Faults, KeptCache, ::testing::ValuesIn(KeptCacheRows),
                         [](const ::testing::TestParamInfo<TKeptCacheRow>& info) { return info.param.Name; });

// A plain-http server that answers every request with 503: the error is the server's, and a
// server that has answered plain http is not asked again over TLS on the same port.
TEST_F(SetupFaults, APlainHttpServerAnswering503IsNotProbedWithHttps)
{
    StartServer(1, 1024);
    const std::string www = TestTmp() + "/www";
    fs::create_directories(www);
    TFaultHttpServer server(www);
    server.Start();
    const std::string setup = PackSetup(Calc, WithUrl(server.BaseUrl() + "/status/503/svn/" + Calc.Repo));
    const auto run = Run(Args(setup));
    EXPECT_NE(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("[175002] "), std::string::npos) << run.Output;
    const std::string log = ReadFile(LogFile());
    EXPECT_NE(log.find("HTTP status 503"), std::string::npos) << log;
    std::size_t plain = 0, tls = 0;
    for (const auto& request : server.Requests())
        (request.Method == "TLS" ? tls : plain) += 1;
    EXPECT_GT(plain, 0u);
    EXPECT_EQ(tls, 0u) << "https was tried on the plain port";
    EXPECT_FALSE(fs::exists(InstallDir(Calc)));
}

TEST_F(SetupFaults, ASetupServiceThatNeverAnswersCostsAtMostSixSeconds)
{
    StartServer(4, 1024);
    const std::string setup = PackSetup(Calc);
    const auto begin = std::chrono::steady_clock::now();
    const auto answered = Run(Args(setup));
    const auto answeredTime = std::chrono::steady_clock::now() - begin;
    ASSERT_EQ(answered.ExitCode, 0) << answered.Output;

    // Every report reached the service, in the order of the log's reported steps.
    std::vector<std::string> received;
    for (const auto& request : Service.Requests())
        if (request.Path.find("SetLogSetup/") != std::string::npos)
            for (const auto& [name, value] : request.Params)
                if (name == "Stato")
                    received.push_back(value);
    // The log holds every entry; the reported ones arrive in the same order.
    const std::map<std::string, std::string> codes = {
        {"stlgStartSetup", "0"},    {"stlgLoadApps", "500"},    {"stlgAppRun", "600"},
        {"stlgRetryRun", "610"},    {"stlgSvnDownLoad", "1100"}, {"stlgSuspended", "1410"},
        {"stlgEndInstall", "1500"}, {"stlgCancelSetup", "1610"}, {"stlgInError", "1620"},
        {"stlgEndSetup", "1700"}};
    std::vector<std::string> expected;
    for (const auto& name : StepNames(LogFile()))
        if (auto it = codes.find(name);
            it != codes.end() && std::find(received.begin(), received.end(), it->second) != received.end())
            expected.push_back(it->second);
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(received.back(), "1700");

    // A service that accepts connections and never answers.
    const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 64), 0);
    socklen_t length = sizeof address;
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string other = TestTmp() + "/second";
    fs::create_directories(other + "/root");
    fs::create_directories(other + "/tmp");
    const auto silentBegin = std::chrono::steady_clock::now();
    const auto unanswered = Run(Args(setup), {"ORVOSTORE_ROOT=" + other + "/root", "TMPDIR=" + other + "/tmp",
                                              "ORVOSTORE_SERVICE_BASE=http://127.0.0.1:" +
                                                  std::to_string(ntohs(address.sin_port))});
    const auto unansweredTime = std::chrono::steady_clock::now() - silentBegin;
    close(silent);
    EXPECT_EQ(unanswered.ExitCode, 0) << unanswered.Output;
    EXPECT_LE(unansweredTime - answeredTime, std::chrono::seconds(6))
        << std::chrono::duration_cast<std::chrono::milliseconds>(unansweredTime - answeredTime).count() << " ms more";
}

namespace {

// A small tmpfs mounted by the test (root only), unmounted at the end.
class TSmallDisk {
public:
    bool Mount(const std::string& folder, std::int64_t bytes)
    {
        fs::create_directories(folder);
        FFolder = folder;
        FMounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
        return FMounted;
    }
    bool Grow(std::int64_t bytes)
    {
        return mount("tmpfs", FFolder.c_str(), "tmpfs", MS_REMOUNT, ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    ~TSmallDisk()
    {
        if (FMounted)
            umount2(FFolder.c_str(), MNT_DETACH);
    }

private:
    std::string FFolder;
    bool FMounted = false;
};

} // namespace

TEST_F(SetupFaults, AFullDiskIsReportedAsSuchLeavesNothingPartialAndKeepsTheDownload)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    StartServer(96, 64 * 1024, 2048); // served no faster than read: little in flight at the failure
    const std::string setup = PackSetup(Calc);
    for (const char* where : {"copy", "transfer"}) {
        SCOPED_TRACE(where);
        const std::string base = TestTmp() + "/" + where;
        const std::string root = base + "/root", tmp = base + "/tmp";
        fs::create_directories(root);
        fs::create_directories(tmp);
        TSmallDisk disk;
        const bool copy = std::string(where) == "copy";
        // The temporary area also holds the program's own copy: it gets room for that.
        const std::int64_t program = static_cast<std::int64_t>(fs::file_size(setup));
        if (!disk.Mount(copy ? root + "/opt" : tmp, copy ? AppBytes / 2 : program + 3 * AppBytes / 4))
            GTEST_SKIP() << "tmpfs cannot be mounted here";
        const std::vector<std::string> env = {"ORVOSTORE_ROOT=" + root, "TMPDIR=" + tmp};
        const std::int64_t servedBefore = Server->AccessLogBytes();
        const auto full = Run(Args(setup), env);
        EXPECT_EQ(full.ExitCode, 1) << full.Output;
        EXPECT_NE(full.Output.find("Spazio su disco insufficiente"), std::string::npos) << full.Output;
        EXPECT_EQ(full.Output.find("proxy"), std::string::npos) << full.Output;
        const std::string installDir = root + "/opt/Orvo/Calc/";
        EXPECT_EQ(TreeBytes(installDir), 0) << "partial files left";
        const std::int64_t servedFirst = Server->AccessLogBytes() - servedBefore;
        // The files the first run holds in its cache (Apache counts also what it sent and the
        // full disk never took).
        const std::string wc = tmp + "/~OrvoStoreSetup/Cache/0_" + std::to_string(Calc.Release) + "/~" +
                               std::to_string(Calc.Release) + "/";
        const std::int64_t held = copy ? AppBytes : TreeBytes(wc) - TreeBytes(wc + ".svn");
        EXPECT_GT(held, 0) << "the cache was kept";

        ASSERT_TRUE(disk.Grow(2 * program + 4 * AppBytes)); // the program is copied twice there
        const auto again = Run(Args(setup), env);
        EXPECT_EQ(again.ExitCode, 0) << again.Output << ReadFile(tmp + "/~OrvoStoreSetup/Log/Calc.aclog");
        const std::int64_t servedAgain = Server->AccessLogBytes() - servedBefore - servedFirst;
        // What the first run holds is not fetched again: at most the rest and 5% more.
        EXPECT_LT(servedAgain, AppBytes - held + AppBytes / 20)
            << "first " << servedFirst << ", held " << held << ", again " << servedAgain << "\n" << full.Output << "\n" << again.Output;
        EXPECT_TRUE(TemporaryFiles(installDir).empty());
    }
}
