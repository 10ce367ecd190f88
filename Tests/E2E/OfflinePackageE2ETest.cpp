// Offline packages and web packages end to end, as a maker and a user run them: "-CREATEBOOT"
// of a setup with one dependency over Apache, the package folder carried to a second machine
// (another ORVOSTORE_ROOT and TMPDIR) without access to the repositories, the later online
// update of what it installed, and the same release published as web data (orvostore-pack
// --describe) on nginx or on the fault server, installed from there, killed and resumed.
#include "OfflinePackageFixture.h"

#include "Platform/Process.h"
#include "Utils/ProcessUtils.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/HttpServers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

using OrvoTest::kSetupId;
using OrvoTest::TMachine;

class OfflinePackageE2E : public OrvoTest::TOfflinePackageFixture {};

} // namespace

TEST_F(OfflinePackageE2E, APackageInstallsOnAMachineWithoutTheRepositoriesAndLaterUpdatesOnline)
{
    const std::string package = CreateBoot();
    // One data file per application and the setup program.
    std::vector<std::string> dataFiles;
    for (const auto& entry : fs::directory_iterator(package + "DataFiles"))
        dataFiles.push_back(entry.path().filename().string());
    std::sort(dataFiles.begin(), dataFiles.end());
    EXPECT_EQ(dataFiles, (std::vector<std::string>{"Calc_PRO_Win64_IT_30200.data", "Runtime_Win64_IT_30101.data"}));
    EXPECT_TRUE(fs::exists(package + "Setup.exe"));
    EXPECT_FALSE(fs::exists(First.InstallDir("Calc")));

    // The folder travels to the second machine; the repositories are out of reach there.
    const std::string usb = OrvoTest::TestDir() + "/usb/Calc/";
    fs::create_directories(usb);
    fs::copy(package, usb, fs::copy_options::recursive);
    Server->Stop();
    const auto offline = Run(Second, {usb + "Setup.exe"});
    ASSERT_EQ(offline.ExitCode, 0) << offline.Output;
    EXPECT_NE(offline.Output.find("L'installazione è stata completata"), std::string::npos) << offline.Output;
    ExpectInstalledExport(Second, Runtime);
    ExpectInstalledExport(Second, Calc);
    EXPECT_TRUE(Logged(Second, "stlgSyncLoadDataFile"));

    // A newer release of the master, online: updated from the saved working copy.
    Server->Start();
    auto& repo = Server->Repository("calc");
    Calc.Revision = repo.Commit({"put", repo.Content("calc readme, second release\n"), "readme.txt", "put",
                                 repo.Content("new\n"), "bin/new.txt"},
                                "second");
    Server->GrantAccess();
    Calc.Release = 30201;
    const auto update = Run(Second, {PackSetup("calc-setup-2")});
    ASSERT_EQ(update.ExitCode, 0) << update.Output;
    ExpectInstalledExport(Second, Calc);
    EXPECT_TRUE(Logged(Second, "stlgBeginUpdate")) << OrvoTest::ReadFile(Second.LogFile());
}

TEST_F(OfflinePackageE2E, WebDataInstallsFromTheDownloadServerInsteadOfTheRepository)
{
    const std::string package = CreateBoot();
    const std::string www = OrvoTest::TestDir() + "/www";
    PublishWebData(package, www, "/OrvoStore/Data");
    OrvoTest::TNginxServer nginx(www);
    nginx.Start();
    const int calcBefore = RepositoryRequests("calc"), runtimeBefore = RepositoryRequests("runtime");

    const auto run = Run(Second, {PackSetup()}, {"ORVOSTORE_DOWNLOAD_BASE=" + nginx.BaseUrl()});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    ExpectInstalledExport(Second, Runtime);
    ExpectInstalledExport(Second, Calc);
    EXPECT_EQ(RepositoryRequests("calc"), calcBefore);
    EXPECT_EQ(RepositoryRequests("runtime"), runtimeBefore);
    for (const char* step : {"stlgExistsWebCD", "stlgStartDataDownLoad", "stlgEndDataDownLoad", "stlgSyncLoadDataFile"})
        EXPECT_TRUE(Logged(Second, step)) << step;
    EXPECT_NE(OrvoTest::ReadFile(Second.LogFile()).find("-InstallByWebCD"), std::string::npos);
}

namespace {

// A larger master, served slowly by the fault server, so that its download can be killed.
class OfflinePackageE2ESlow : public OfflinePackageE2E {
protected:
    std::size_t CalcFileSize() const override { return 64 * 1024; }
};

std::int64_t PartialBytes(const std::string& folder)
{
    std::int64_t bytes = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".parts")
            bytes += static_cast<std::int64_t>(it->file_size(ec));
    return bytes;
}

} // namespace

TEST_F(OfflinePackageE2ESlow, AKilledWebDownloadFetchesOnlyTheRestAtTheNextStart)
{
    const std::string package = CreateBoot();
    const std::string www = OrvoTest::TestDir() + "/www";
    PublishWebData(package, www, "/slow/50/8192/OrvoStore/Data");
    OrvoTest::TFaultHttpServer server(www);
    server.Start();
    const std::string setup = PackSetup();
    const std::vector<std::string> environment = {"ORVOSTORE_DOWNLOAD_BASE=" + server.BaseUrl()};

    // The first run is killed (as a power cut would) while the master's data file comes in.
    const std::string dataDir = Second.TempArea() + "Cache/1_30200/DataFiles/";
    std::vector<std::string> argv = {setup, "-SILENTMODE", "-FORCECONNECTION"};
    Platform::TSpawnOptions options;
    options.Wait = false;
    options.DiscardOutput = true;
    options.ExtraEnvironment = environment;
    options.ExtraEnvironment.insert(options.ExtraEnvironment.end(),
                                    {"ORVOSTORE_ROOT=" + Second.Root, "TMPDIR=" + Second.Tmp, "XDG_RUNTIME_DIR=" + Second.Tmp});
    const auto started = Platform::Spawn(argv, options);
    ASSERT_TRUE(started.Started);
    const bool downloading = OrvoTest::WaitUntil([&] { return PartialBytes(dataDir) > 100 * 1024; }, 120.0);
    KillProcessesByPath(Second.TempArea() + "Resource/1_30200/calc-setup");
    ASSERT_TRUE(downloading);
    OrvoTest::WaitUntil([&] { return !OrvoTest::ProcessAlive(started.Pid); }, 30.0);
    const std::int64_t kept = PartialBytes(dataDir);
    ASSERT_GT(kept, 100 * 1024);
    fs::remove(Second.TempArea() + "Resource/calc-setup" + kSetupId); // the killed run's start marker

    const std::size_t before = server.Requests().size();
    const auto again = Run(Second, {setup}, environment);
    ASSERT_EQ(again.ExitCode, 0) << again.Output;
    ExpectInstalledExport(Second, Calc);
    // The master's data file was asked for from where the killed run stopped.
    const auto requests = server.Requests();
    bool resumed = false;
    for (std::size_t i = before; i < requests.size(); ++i) {
        const auto& r = requests[i];
        if (r.Method != "GET" || r.Path.find("Calc_PRO_Win64_IT_30200.data") == std::string::npos)
            continue;
        EXPECT_EQ(r.Range.rfind("bytes=", 0), 0u) << r.Range;
        resumed = r.Range.size() > 6 && std::stoll(r.Range.substr(6)) >= kept;
    }
    EXPECT_TRUE(resumed);
}
