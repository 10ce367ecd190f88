// Offline packages and web packages end to end, as a maker and a user run them: "-CREATEBOOT"
// of a setup with one dependency over Apache, the package folder carried to a second machine
// (another ORVOSTORE_ROOT and TMPDIR) without access to the repositories, the later online
// update of what it installed, and the same release published as web data (orvostore-pack
// --describe) on nginx or on the fault server, installed from there, killed and resumed.
#include "Descriptor/AcResourceStream.h"
#include "Descriptor/CredentialCipher.h"
#include "Platform/Process.h"
#include "Utils/ProcessUtils.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/HttpServers.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

const std::string kSetupId = "5B1C2D3E-4F50-4A61-9B72-C3D4E5F60718";

struct TApp {
    std::string Name;
    std::int64_t Release;
    int Revision = 0;
};

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

// One "machine": its ORVOSTORE_ROOT and TMPDIR.
struct TMachine {
    std::string Root, Tmp;
    std::string TempArea() const { return Tmp + "/~OrvoStoreSetup/"; }
    std::string InstallDir(const std::string& app) const { return Root + "/opt/Orvo/" + app + "/"; }
    std::string LogFile() const { return TempArea() + "Log/Calc.aclog"; }
};

class OfflinePackageE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server = std::make_unique<OrvoTest::TSvnHttpServer>(OrvoTest::TestTmp() + "/apache");
        Runtime = {"Runtime", 30101};
        Calc = {"Calc", 30200};
        Runtime.Revision = Fill("runtime", 6, 4096, 1);
        Calc.Revision = Fill("calc", 5, CalcFileSize(), 2);
        Server->Start();
        for (TMachine* m : {&First, &Second})
            for (const std::string& folder : {m->Root, m->Tmp})
                fs::create_directories(folder);
    }

    virtual std::size_t CalcFileSize() const { return 2048; }

    int Fill(const std::string& repo, int files, std::size_t size, unsigned seed)
    {
        auto& r = Server->Repository(repo);
        std::vector<std::string> actions = {"mkdir", "bin"};
        for (int i = 0; i < files; ++i)
            actions.insert(actions.end(), {"put", r.Content(RandomBytes(size, seed * 1000 + i)),
                                           "bin/part" + std::to_string(i) + ".bin"});
        actions.insert(actions.end(), {"put", r.Content(repo + " readme\n"), "readme.txt"});
        return r.Commit(actions, "first");
    }

    nlohmann::json AppJson(const TApp& app, bool master) const
    {
        const auto& o = Server->Options();
        nlohmann::json j = {
            {"Id_Licenza", kSetupId}, {"Id_RilascioOrvoStore", app.Release}, {"AppProgramName", app.Name},
            {"AppProgramType", master ? "PRO" : ""}, {"AppVersioneStr", "3.00"}, {"AppVersione", 3.0},
            {"AppBuild", "3.0.1"}, {"AppLngExt", "IT"}, {"AppLngStr", "Italiano"},
            {"SvnURL", Server->Url(TextOf(app))}, {"SvnRev", app.Revision},
            {"SvnUser", ScrambleCredential(o.User)}, {"SvnPwd", ScrambleCredential(o.Password)},
            {"Is64bit", "1"}, {"DirSizeMByte", 1}, {"AppExeName", app.Name}, {"AppDirName", app.Name},
            {"CreateControlPanelUninstall", "0"}, {"CreateStartShortcut", "0"}, {"CreateDesktopShortcut", "0"},
            {"IsVersioneSviluppo", "0"}, {"IdProvider", "B1C2D3E4-F5A6-4711-8899-AABBCCDDEEFF"},
            {"Nome", app.Name + "_IT"}, {"ShutdownSO", "0"}};
        if (master) {
            j["DataRilascio"] = "12/12/2026";
            j["FileName"] = "calc-setup";
            j["URLLicenza"] = "https://www.orvo.example/licenza.html";
            j["WinMinVersion"] = "Windows 7";
            j["SPKMinVersion"] = 0;
            j["IsDistribuzione"] = "1";
            j["NomeFamiglia"] = app.Name;
            j["DipendenzeEsterne"] = nlohmann::json::array();
        }
        return j;
    }
    static std::string TextOf(const TApp& app) { return app.Name == "Calc" ? "calc" : "runtime"; }

    // The setup program carrying the descriptor of Calc with Runtime as its one dependency.
    std::string PackSetup(const std::string& name = "calc-setup")
    {
        nlohmann::json doc;
        doc["Response"]["GetInfoSetup"]["InfoSetup"] = AppJson(Calc, true);
        doc["Response"]["GetInfoSetup"]["DipendenzeInterne"] = nlohmann::json::array({AppJson(Runtime, false)});
        doc["Result"] = true;
        doc["Msg"] = nullptr;
        const std::string folder = OrvoTest::TestDir() + "/setup/";
        fs::create_directories(folder);
        TAcInfoLicenza holder;
        holder.FDataJson = doc.dump(2);
        holder.SaveResFileCopy(ORVOSTORE_SETUP_EXE, folder + name);
        return folder + name;
    }

    Platform::TSpawnResult Run(const TMachine& m, std::vector<std::string> argv,
                               std::vector<std::string> environment = {})
    {
        Platform::TSpawnOptions options;
        options.CaptureOutput = true;
        environment.push_back("ORVOSTORE_ROOT=" + m.Root);
        environment.push_back("TMPDIR=" + m.Tmp);
        environment.push_back("XDG_RUNTIME_DIR=" + m.Tmp);
        options.ExtraEnvironment = environment;
        argv.insert(argv.end(), {"-SILENTMODE", "-FORCECONNECTION"});
        return Platform::Spawn(argv, options);
    }

    // Makes the offline package on the first machine; answers its folder.
    std::string CreateBoot()
    {
        const auto run = Run(First, {PackSetup(), "-CREATEBOOT"});
        const std::string package = First.Root + "/opt/Orvo/SETUP/Calc/";
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_NE(run.Output.find("L'applicazione sarà scaricata in: " + package), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find("L'applicazione è stata scaricata in: " + package), std::string::npos) << run.Output;
        return package;
    }

    void ExpectInstalledExport(const TMachine& m, const TApp& app)
    {
        const std::string exportDir = OrvoTest::TestTmp() + "/export-" + app.Name;
        fs::remove_all(exportDir);
        OrvoTest::SvnCommand({"export", "-q", "-r", std::to_string(app.Revision),
                              Server->Repository(TextOf(app)).FileUrl(), exportDir});
        auto installed = OrvoTest::TreeOf(m.InstallDir(app.Name));
        std::erase_if(installed, [](const auto& entry) { return entry.first.rfind(".InstallInfo/", 0) == 0; });
        EXPECT_EQ(installed, OrvoTest::TreeOf(exportDir)) << app.Name;
    }

    // Requests Apache received for a repository so far.
    int RepositoryRequests(const std::string& repo) const
    {
        std::ifstream in(OrvoTest::TestTmp() + "/apache/access.log");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("/svn/" + repo) != std::string::npos;
        return n;
    }

    static bool Logged(const TMachine& m, const std::string& step)
    {
        return fs::exists(m.LogFile()) && OrvoTest::ReadFile(m.LogFile()).find("; " + step + "; ") != std::string::npos;
    }

    // Publishes the package's data files and their description below `www` with the pack tool.
    void PublishWebData(const std::string& package, const std::string& www, const std::string& serverPath)
    {
        const std::string info = www + "/OrvoStore/Info/Calc/3/PRO_Win64_IT/30200.info";
        fs::create_directories(fs::path(info).parent_path());
        const auto described = OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--describe", package + "Setup.exe",
                                                  package + "DataFiles", "--server-path", serverPath, "--out", info});
        ASSERT_EQ(described.ExitCode, 0) << described.Output;
        EXPECT_NE(described.Output.find("/OrvoStore/Info/Calc/3/PRO_Win64_IT/30200.info"), std::string::npos)
            << described.Output;
        fs::create_directories(www + "/OrvoStore/Data");
        for (const auto& entry : fs::directory_iterator(package + "DataFiles"))
            fs::copy_file(entry.path(), www + "/OrvoStore/Data/" + entry.path().filename().string());
    }

    OrvoTest::TSetupServiceFixture Service;
    std::unique_ptr<OrvoTest::TSvnHttpServer> Server;
    TApp Runtime, Calc;
    TMachine First{OrvoTest::TestRoot(), OrvoTest::TestTmp()};
    TMachine Second{OrvoTest::TestDir() + "/root2", OrvoTest::TestDir() + "/tmp2"};
};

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
