#pragma once
// The fixture of the offline-package and web-package runs end to end: Calc with Runtime as its
// one dependency in two repositories behind Apache, the setup program packed with their
// descriptor, two "machines" (each its own ORVOSTORE_ROOT and TMPDIR), the offline package made
// with "-CREATEBOOT" and its data files published as web data. Used on the test's main thread.
#include "Platform/Process.h"

#include "Fixtures/SetupDescriptorJson.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace OrvoTest {

namespace fs = std::filesystem;

// The data files of the package of the fixture's release, by name.
inline std::vector<std::string> PackageDataFiles()
{
    return {"Calc_PRO_Win64_IT_30200.data", "Runtime_Win64_IT_30101.data"};
}

inline const std::string kSetupId = "5B1C2D3E-4F50-4A61-9B72-C3D4E5F60718";

struct TApp {
    std::string Name;
    std::int64_t Release;
    int Revision = 0;
};


// One "machine": its ORVOSTORE_ROOT and TMPDIR.
struct TMachine {
    std::string Root, Tmp;
    std::string TempArea() const { return Tmp + "/~OrvoStoreSetup/"; }
    std::string InstallDir(const std::string& app) const { return Root + "/opt/Orvo/" + app + "/"; }
    std::string LogFile() const { return TempArea() + "Log/Calc.aclog"; }
};

class TOfflinePackageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server = std::make_unique<OrvoTest::TSvnHttpServer>(OrvoTest::TestTmp() + "/apache", ServerOptions());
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
    virtual OrvoTest::TSvnServerOptions ServerOptions() const { return {}; }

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

    OrvoTest::TDescriptorApp DescriptorApp(const TApp& app) const
    {
        const auto& o = Server->Options();
        OrvoTest::TDescriptorApp d;
        d.SetupId = kSetupId;
        d.Release = app.Release;
        d.Name = app.Name;
        d.SvnUrl = Server->Url(TextOf(app));
        d.Revision = app.Revision;
        d.User = o.User;
        d.Password = o.Password;
        d.FileName = "calc-setup";
        return d;
    }
    static std::string TextOf(const TApp& app) { return app.Name == "Calc" ? "calc" : "runtime"; }

    // The setup program carrying the descriptor of Calc with Runtime as its one dependency.
    std::string PackSetup(const std::string& name = "calc-setup")
    {
        return OrvoTest::PackSetupProgram(OrvoTest::SetupDescriptorJson(DescriptorApp(Calc), {DescriptorApp(Runtime)}),
                                          OrvoTest::TestDir() + "/setup/", name);
    }

    OrvoStore::Platform::TSpawnResult Run(const TMachine& m, std::vector<std::string> argv,
                               std::vector<std::string> environment = {})
    {
        OrvoStore::Platform::TSpawnOptions options;
        options.CaptureOutput = true;
        environment.push_back("ORVOSTORE_ROOT=" + m.Root);
        environment.push_back("TMPDIR=" + m.Tmp);
        environment.push_back("XDG_RUNTIME_DIR=" + m.Tmp);
        options.ExtraEnvironment = environment;
        argv.insert(argv.end(), {"-SILENTMODE", "-FORCECONNECTION"});
        return OrvoStore::Platform::Spawn(argv, options);
    }

    // A copy of the setup program alone in a folder of the maker's (or of a user's); answers
    // the folder.
    std::string MakerFolder(const std::string& name)
    {
        const std::string folder = OrvoTest::TestDir() + "/maker/" + name + "/";
        fs::create_directories(folder);
        fs::copy_file(PackSetup(), folder + "setup");
        return folder;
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

} // namespace OrvoTest
