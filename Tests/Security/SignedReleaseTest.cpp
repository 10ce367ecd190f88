// Signed releases end to end: a setup that carries the maker's public key installs a web package
// and an offline package, and Subversion content with its release manifest, only when they are
// what the maker signed. What the download server sends is changed on the way by a tampering
// relay in front of nginx and in front of Apache (both serve the same folder): each way of
// tampering is refused with its own message, before anything is installed or any hook runs, and
// nothing outside the test's root changes. A setup without a key installs as before and says in
// its log that it verified nothing.
#include "E2E/OfflinePackageFixture.h"

#include "Fixtures/HttpServers.h"
#include "Security/SecuritySupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

using OrvoTest::TMachine;

const std::string kInfoPath = "/OrvoStore/Info/Calc/3/PRO_Win64_IT/30200.info";

class SignedRelease : public OrvoTest::TOfflinePackageFixture {
protected:
    void SetUp() override
    {
        TOfflinePackageFixture::SetUp();
        // Calc's hook leaves a mark: a refused run must not reach it.
        HookMark = OrvoTest::TestDir() + "/hook-ran";
        auto& repo = Server->Repository("calc");
        Calc.Revision = repo.Commit({"mkdir", ".InstallInfo", "put",
                                     repo.Content("echo ran >> '" + HookMark + "'\n"), ".InstallInfo/BeforeInstallFiles"},
                                    "hook");
        Server->GrantAccess();
        Keys = OrvoTest::TestDir() + "/keys/";
        fs::create_directories(Keys);
        for (const char* key : {"maker.key", "stranger.key"})
            ASSERT_EQ(OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--new-key", Keys + key}).ExitCode, 0);
        Canary = OrvoTest::MakeCanaryTree();
        CanaryBefore = OrvoTest::TreeSnapshot(Canary);
    }

    // Apache serves the download folder beside the repositories.
    OrvoTest::TSvnServerOptions ServerOptions() const override
    {
        OrvoTest::TSvnServerOptions options;
        options.DocumentRoot = OrvoTest::TestDir() + "/www";
        fs::create_directories(options.DocumentRoot);
        return options;
    }

    // The two download servers, each behind its own tampering relay, both serving Www.
    struct TDownloadServer {
        const char* Name;
        std::unique_ptr<OrvoTest::TTamperingRelay> Relay;
    };
    std::vector<TDownloadServer>& StartDownloadServers()
    {
        fs::create_directories(Www);
        Nginx = std::make_unique<OrvoTest::TNginxServer>(Www);
        Nginx->Start();
        DownloadServers.clear();
        DownloadServers.push_back({"nginx", std::make_unique<OrvoTest::TTamperingRelay>(Nginx->BaseUrl())});
        DownloadServers.push_back({"Apache", std::make_unique<OrvoTest::TTamperingRelay>(
                                                 "http://127.0.0.1:" + std::to_string(Server->Port()))});
        for (auto& server : DownloadServers)
            server.Relay->Start();
        return DownloadServers;
    }

    // One refused run through `server`'s relay on a machine of its own: the message, nothing
    // installed, no hook run, the relay did change an answer.
    void ExpectRefusedThrough(TDownloadServer& server, const std::string& setup, const std::string& rowName,
                              const std::string& message, int& n)
    {
        const std::string row = std::string(rowName) + " (" + server.Name + ")";
        const std::size_t tamperedBefore = server.Relay->TamperedPaths().size();
        const TMachine m = NewMachine("row-" + std::to_string(++n));
        const auto run = Run(m, {setup}, {"ORVOSTORE_DOWNLOAD_BASE=" + server.Relay->BaseUrl()});
        EXPECT_NE(run.ExitCode, 0) << row << "\n" << run.Output;
        EXPECT_NE(run.Output.find(message), std::string::npos) << row << "\n" << run.Output;
        EXPECT_GT(server.Relay->TamperedPaths().size(), tamperedBefore) << row << ": the relay changed nothing";
        ExpectNothingInstalled(m, row);
    }

    // The setup program carrying the maker's public key.
    std::string PackSignedSetup(const std::string& name = "calc-setup")
    {
        const std::string setup = PackSetup(name);
        const auto added =
            OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--add-resource", "MAKERKEYS", Keys + "maker.key.pub", setup});
        EXPECT_EQ(added.ExitCode, 0) << added.Output;
        return setup;
    }

    // The package's data files and their description, signed with `key`, below `www`.
    void PublishSigned(const std::string& package, const std::string& www, const std::string& key)
    {
        const std::string info = www + kInfoPath;
        fs::create_directories(fs::path(info).parent_path());
        const auto described =
            OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--describe", package + "Setup.exe", package + "DataFiles",
                               "--out", info, "--sign", Keys + key});
        ASSERT_EQ(described.ExitCode, 0) << described.Output;
        fs::create_directories(www + "/OrvoStore/Data");
        for (const std::string& name : OrvoTest::PackageDataFiles())
            fs::copy_file(package + "DataFiles/" + name, www + "/OrvoStore/Data/" + name);
    }

    static TMachine NewMachine(const std::string& name)
    {
        TMachine m{OrvoTest::TestDir() + "/" + name + "-root", OrvoTest::TestDir() + "/" + name + "-tmp"};
        fs::create_directories(m.Root);
        fs::create_directories(m.Tmp);
        return m;
    }

    // Nothing of the release on the machine, no hook run, nothing outside the root changed.
    void ExpectNothingInstalled(const TMachine& m, const std::string& row)
    {
        EXPECT_FALSE(fs::exists(m.InstallDir("Calc"))) << row;
        EXPECT_FALSE(fs::exists(m.InstallDir("Runtime"))) << row;
        EXPECT_FALSE(fs::exists(HookMark)) << row;
        EXPECT_EQ(OrvoTest::TreeSnapshot(Canary), CanaryBefore) << row;
    }

    // The installed files are the release's (the hook's folder is the setup's business on both sides).
    void ExpectInstalled(const TMachine& m, const OrvoTest::TApp& app)
    {
        const std::string exportDir = OrvoTest::TestTmp() + "/export-" + app.Name;
        fs::remove_all(exportDir);
        OrvoTest::SvnCommand({"export", "-q", "-r", std::to_string(app.Revision),
                              Server->Repository(TextOf(app)).FileUrl(), exportDir});
        auto installed = OrvoTest::TreeOf(m.InstallDir(app.Name));
        auto exported = OrvoTest::TreeOf(exportDir);
        for (auto* tree : {&installed, &exported})
            std::erase_if(*tree, [](const auto& entry) { return entry.first.rfind(".InstallInfo/", 0) == 0; });
        EXPECT_EQ(installed.size(), exported.size()) << app.Name;
        EXPECT_TRUE(installed == exported) << app.Name;
    }

    static void FlipLastByte(const std::string& file)
    {
        std::string bytes = OrvoTest::ReadFile(file);
        bytes.back() ^= 1;
        OrvoTest::WriteFile(file, bytes);
    }

    std::string HookMark, Keys, Canary;
    std::map<std::string, std::string> CanaryBefore;
    const std::string Www = OrvoTest::TestDir() + "/www";
    std::unique_ptr<OrvoTest::TNginxServer> Nginx;
    std::vector<TDownloadServer> DownloadServers;
};

} // namespace

TEST_F(SignedRelease, WebAndOfflinePackagesInstallOnlyAsTheMakerSignedThem)
{
    const std::string package = CreateBoot();
    PublishSigned(package, Www, "maker.key");
    // The same package described and signed by a key the setup does not carry.
    const std::string strangers = OrvoTest::TestDir() + "/strangers";
    PublishSigned(package, strangers, "stranger.key");
    const std::string setup = PackSignedSetup();
    auto& servers = StartDownloadServers();

    struct TRow {
        const char* Name;
        std::function<void(OrvoTest::TTamperingRelay& ARelay)> Tamper;
        const char* Message;
    } rows[] = {
        {"changed data file",
         [](OrvoTest::TTamperingRelay& r) { r.FlipLastByte("/OrvoStore/Data/Runtime_Win64_IT_30101.data"); },
         "NON VALIDO"},
        {"changed description",
         [](OrvoTest::TTamperingRelay& r) {
             r.Replace(kInfoPath, "updateByData=\"false\"", "updateByData=\"true\" ");
         },
         "è stato modificato dopo la firma del produttore"},
        {"signature by an unknown key",
         [&](OrvoTest::TTamperingRelay& r) {
             r.ServeInstead(kInfoPath, strangers + kInfoPath);
             r.ServeInstead(kInfoPath + ".sig", strangers + kInfoPath + ".sig");
         },
         "è firmato con una chiave che questo setup non conosce"},
        {"stripped signature", [](OrvoTest::TTamperingRelay& r) { r.AnswerStatus(kInfoPath + ".sig", 404); },
         "non porta la firma del produttore"},
    };
    int n = 0;
    for (const TRow& row : rows)
        for (auto& server : servers) {
            server.Relay->Clear();
            row.Tamper(*server.Relay);
            ExpectRefusedThrough(server, setup, row.Name, row.Message, n);
        }

    // Untampered, through the relay, the web package installs (hook and all) ...
    for (auto& server : servers)
        server.Relay->Clear();
    const std::string relayed = servers.front().Relay->BaseUrl();
    const auto web = Run(Second, {setup}, {"ORVOSTORE_DOWNLOAD_BASE=" + relayed});
    ASSERT_EQ(web.ExitCode, 0) << web.Output;
    ExpectInstalled(Second, Calc);
    EXPECT_TRUE(fs::exists(HookMark));
    EXPECT_NE(OrvoTest::ReadFile(Second.LogFile()).find("Firma verificata: " + relayed + kInfoPath),
              std::string::npos);
    fs::remove(HookMark);

    // ... and an offline package made of it carries the signed description and installs too.
    const TMachine maker = NewMachine("maker");
    const auto boot = Run(maker, {setup, "-CREATEBOOT"}, {"ORVOSTORE_DOWNLOAD_BASE=" + servers.back().Relay->BaseUrl()});
    ASSERT_EQ(boot.ExitCode, 0) << boot.Output;
    const std::string signedPackage = maker.Root + "/opt/Orvo/SETUP/Calc/";
    ASSERT_TRUE(fs::exists(signedPackage + "DataFiles/Package.info.sig"));
    const auto verified = OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--verify", signedPackage});
    EXPECT_EQ(verified.ExitCode, 0) << verified.Output;
    for (auto& server : servers)
        server.Relay->Stop();
    Nginx->Stop();
    Server->Stop();

    struct TOfflineRow {
        const char* Name;
        std::function<void(const std::string& APackage)> Tamper;
        const char* Message;
    } offlineRows[] = {
        {"changed data file in the package",
         [](const std::string& p) { FlipLastByte(p + "DataFiles/Runtime_Win64_IT_30101.data"); },
         "non è quello firmato dal produttore"},
        {"package without signature", [](const std::string& p) { fs::remove(p + "DataFiles/Package.info.sig"); },
         "non porta la firma del produttore"},
    };
    for (const TOfflineRow& row : offlineRows) {
        const std::string usb = OrvoTest::TestDir() + "/usb-" + std::to_string(++n) + "/Calc/";
        fs::create_directories(usb);
        fs::copy(signedPackage, usb, fs::copy_options::recursive);
        row.Tamper(usb);
        const auto checked = OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--verify", usb});
        EXPECT_EQ(checked.ExitCode, 1) << row.Name << "\n" << checked.Output;
        const TMachine m = NewMachine("offline-" + std::to_string(n));
        const auto run = Run(m, {usb + "Setup.exe"});
        EXPECT_NE(run.ExitCode, 0) << row.Name << "\n" << run.Output;
        EXPECT_NE(run.Output.find(row.Message), std::string::npos) << row.Name << "\n" << run.Output;
        ExpectNothingInstalled(m, row.Name);
    }

    const std::string usb = OrvoTest::TestDir() + "/usb/Calc/";
    fs::create_directories(usb);
    fs::copy(signedPackage, usb, fs::copy_options::recursive);
    const TMachine offlineMachine = NewMachine("offline");
    const auto offline = Run(offlineMachine, {usb + "Setup.exe"});
    ASSERT_EQ(offline.ExitCode, 0) << offline.Output;
    ExpectInstalled(offlineMachine, Runtime);
    ExpectInstalled(offlineMachine, Calc);
    EXPECT_TRUE(fs::exists(HookMark));
    EXPECT_EQ(OrvoTest::TreeSnapshot(Canary), CanaryBefore);
}

namespace {

const std::string kRuntimeManifest = "/OrvoStore/Manifest/Runtime_Win64_IT_30101.manifest";
const std::string kCalcManifest = "/OrvoStore/Manifest/Calc_PRO_Win64_IT_30200.manifest";

} // namespace

TEST_F(SignedRelease, SubversionContentInstallsAndUpdatesOnlyAsItsSignedManifestSays)
{
    const std::string www = Www;
    const auto signRelease = [this](const std::string& repo, int revision, std::int64_t release,
                                    const std::string& validUntil, const std::string& key, const std::string& out) {
        fs::create_directories(fs::path(out).parent_path());
        const auto made = OrvoTest::RunTool(
            {ORVOSTORE_PACK_EXE, "--sign-release", Server->Repository(repo).FileUrl() + "@" + std::to_string(revision),
             "--release", std::to_string(release), "--valid-until", validUntil, "--sign", Keys + key, "--out", out});
        ASSERT_EQ(made.ExitCode, 0) << made.Output;
    };
    const std::string future = "2099-01-01T00:00:00Z";
    signRelease("runtime", Runtime.Revision, Runtime.Release, future, "maker.key", www + kRuntimeManifest);
    signRelease("calc", Calc.Revision, Calc.Release, future, "maker.key", www + kCalcManifest);
    EXPECT_NE(OrvoTest::ReadFile(www + kCalcManifest).find(" .InstallInfo/BeforeInstallFiles\n"), std::string::npos);
    // What a relay or mirror may send in place of Runtime's manifest: signed, but not for this.
    const std::string other = OrvoTest::TestDir() + "/other-manifests/";
    signRelease("runtime", Runtime.Revision, Runtime.Release - 1, future, "maker.key", other + "older.manifest");
    signRelease("runtime", Runtime.Revision, Runtime.Release, "2020-01-01T00:00:00Z", "maker.key",
                other + "expired.manifest");
    signRelease("runtime", Runtime.Revision, Runtime.Release, future, "stranger.key", other + "stranger.manifest");
    const std::string setup = PackSignedSetup();
    auto& servers = StartDownloadServers();

    const auto serveInstead = [&](OrvoTest::TTamperingRelay& r, const std::string& name) {
        r.ServeInstead(kRuntimeManifest, other + name);
        r.ServeInstead(kRuntimeManifest + ".sig", other + name + ".sig");
    };
    struct TRow {
        const char* Name;
        std::function<void(OrvoTest::TTamperingRelay& ARelay)> Tamper;
        const char* Message;
    } rows[] = {
        {"changed manifest",
         [&](OrvoTest::TTamperingRelay& r) {
             const std::string text = OrvoTest::ReadFile(www + kRuntimeManifest);
             const std::string digit = text.substr(text.find("File: ") + 6, 1);
             r.Replace(kRuntimeManifest, "File: " + digit, std::string("File: ") + (digit == "0" ? "1" : "0"));
         },
         "è stato modificato dopo la firma del produttore"},
        {"replayed older release", [&](OrvoTest::TTamperingRelay& r) { serveInstead(r, "older.manifest"); },
         "è di un altro rilascio"},
        {"expired manifest", [&](OrvoTest::TTamperingRelay& r) { serveInstead(r, "expired.manifest"); }, "è scaduto"},
        {"signature by an unknown key", [&](OrvoTest::TTamperingRelay& r) { serveInstead(r, "stranger.manifest"); },
         "è firmato con una chiave che questo setup non conosce"},
        {"stripped signature",
         [](OrvoTest::TTamperingRelay& r) { r.AnswerStatus(kRuntimeManifest + ".sig", 404); },
         "non porta la firma del produttore"},
    };
    int n = 0;
    for (const TRow& row : rows)
        for (auto& server : servers) {
            server.Relay->Clear();
            row.Tamper(*server.Relay);
            ExpectRefusedThrough(server, setup, row.Name, row.Message, n);
        }
    for (auto& server : servers)
        server.Relay->Clear();

    // Runtime, at the same revision, with other content: what a server changed after signing.
    const std::string runtimePath = Server->Repository("runtime").Path();
    auto& evil = Server->Repository("runtime-evil");
    std::vector<std::string> actions = {"mkdir", "bin"};
    for (int i = 0; i < 6; ++i)
        actions.insert(actions.end(), {"put", evil.Content(OrvoTest::RandomBytes(4096, 1000 + i)),
                                       "bin/part" + std::to_string(i) + ".bin"});
    actions.insert(actions.end(), {"put", evil.Content("runtime readme, changed\n"), "readme.txt"});
    ASSERT_EQ(evil.Commit(actions, "first"), Runtime.Revision);
    Server->GrantAccess();
    const auto swapRuntime = [&] {
        fs::rename(runtimePath, runtimePath + "-swap");
        fs::rename(evil.Path(), runtimePath);
        fs::rename(runtimePath + "-swap", evil.Path());
    };
    {
        const std::string row = "checkout file changed on the server after signing";
        swapRuntime();
        const TMachine m = NewMachine("swapped");
        const auto run = Run(m, {setup}, {"ORVOSTORE_DOWNLOAD_BASE=" + servers.front().Relay->BaseUrl()});
        swapRuntime();
        EXPECT_NE(run.ExitCode, 0) << row << "\n" << run.Output;
        EXPECT_NE(run.Output.find("\"readme.txt\" non è quello firmato dal produttore nel manifesto"),
                  std::string::npos)
            << row << "\n" << run.Output;
        ExpectNothingInstalled(m, row);
    }

    // Untampered, the release installs with its hook, and a later signed release updates it.
    const std::vector<std::string> fromNginx = {"ORVOSTORE_DOWNLOAD_BASE=" + servers.front().Relay->BaseUrl()};
    const auto install = Run(Second, {setup}, fromNginx);
    ASSERT_EQ(install.ExitCode, 0) << install.Output;
    ExpectInstalled(Second, Runtime);
    ExpectInstalled(Second, Calc);
    EXPECT_TRUE(fs::exists(HookMark));
    EXPECT_NE(OrvoTest::ReadFile(Second.LogFile()).find("Manifesto del rilascio verificato"), std::string::npos);

    auto& repo = Server->Repository("calc");
    Calc.Revision = repo.Commit({"put", repo.Content("calc readme, second release\n"), "readme.txt"}, "second");
    Server->GrantAccess();
    Calc.Release = 30201;
    signRelease("calc", Calc.Revision, Calc.Release, future, "maker.key",
                www + "/OrvoStore/Manifest/Calc_PRO_Win64_IT_30201.manifest");
    // The update comes through the other download server.
    const auto update = Run(Second, {PackSignedSetup("calc-setup-2")},
                            {"ORVOSTORE_DOWNLOAD_BASE=" + servers.back().Relay->BaseUrl()});
    ASSERT_EQ(update.ExitCode, 0) << update.Output;
    ExpectInstalled(Second, Calc);
    EXPECT_NE(OrvoTest::ReadFile(Second.LogFile()).find("Manifesto del rilascio verificato: 1 file cambiati"),
              std::string::npos)
        << OrvoTest::ReadFile(Second.LogFile());
    EXPECT_EQ(OrvoTest::TreeSnapshot(Canary), CanaryBefore);

    // A next setup that brings its dependency at a lower release than the one installed: refused
    // as a rollback, the installation as it was and no hook run, until the maker signs the
    // downgrade.
    Calc.Revision = repo.Commit({"put", repo.Content("calc readme, third release\n"), "readme.txt"}, "third");
    Server->GrantAccess();
    Calc.Release = 30202;
    signRelease("calc", Calc.Revision, Calc.Release, future, "maker.key",
                www + "/OrvoStore/Manifest/Calc_PRO_Win64_IT_30202.manifest");
    Runtime.Release = 30100;
    const std::string olderRuntime = www + "/OrvoStore/Manifest/Runtime_Win64_IT_30100.manifest";
    signRelease("runtime", Runtime.Revision, Runtime.Release, future, "maker.key", olderRuntime);
    const std::string thirdSetup = PackSignedSetup("calc-setup-3");
    fs::remove(HookMark);
    const auto installedBefore = OrvoTest::TreeSnapshot(Second.Root + "/opt");
    const auto rolledBack = Run(Second, {thirdSetup}, fromNginx);
    EXPECT_NE(rolledBack.ExitCode, 0) << rolledBack.Output;
    EXPECT_NE(rolledBack.Output.find("\"Runtime\" offre il rilascio 30100, precedente a quello installato (30101)"),
              std::string::npos)
        << rolledBack.Output;
    EXPECT_TRUE(OrvoTest::TreeSnapshot(Second.Root + "/opt") == installedBefore) << "the installation changed";
    EXPECT_FALSE(fs::exists(HookMark));
    EXPECT_EQ(OrvoTest::TreeSnapshot(Canary), CanaryBefore);

    const auto made = OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--sign-release",
                                         Server->Repository("runtime").FileUrl() + "@" +
                                             std::to_string(Runtime.Revision),
                                         "--release", "30100", "--valid-until", future, "--downgrade", "--sign",
                                         Keys + "maker.key", "--out", olderRuntime});
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
    const auto downgraded = Run(Second, {thirdSetup}, fromNginx);
    ASSERT_EQ(downgraded.ExitCode, 0) << downgraded.Output;
    EXPECT_NE(OrvoTest::ReadFile(Second.LogFile()).find("Downgrade firmato dal produttore: Runtime dal rilascio 30101 "
                                                        "al 30100"),
              std::string::npos);
    ExpectInstalled(Second, Runtime);
    ExpectInstalled(Second, Calc);
    EXPECT_TRUE(fs::exists(HookMark));
}

TEST_F(SignedRelease, ASetupWithoutAKeyInstallsAsBeforeAndSaysItVerifiedNothing)
{
    const std::string package = CreateBoot();
    const std::string www = OrvoTest::TestDir() + "/www";
    PublishWebData(package, www, "/OrvoStore/Data");
    OrvoTest::TNginxServer nginx(www);
    nginx.Start();
    const auto run = Run(Second, {PackSetup()}, {"ORVOSTORE_DOWNLOAD_BASE=" + nginx.BaseUrl()});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    ExpectInstalled(Second, Calc);
    EXPECT_NE(OrvoTest::ReadFile(Second.LogFile()).find("nulla di quanto installa viene verificato"),
              std::string::npos);
}
