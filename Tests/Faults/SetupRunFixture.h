#pragma once
// The setup program run as a user or a script runs it, for the tests of faults: a master
// application (and optionally one dependency) in repositories served by Apache on 127.0.0.1,
// packed into a copy of the built program, started with -SILENTMODE in the test's own
// ORVOSTORE_ROOT and TMPDIR, waited for or started in the background. Test's main thread.
#include "Platform/Process.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SetupDescriptorJson.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

namespace OrvoTest {

struct TFaultApp {
    std::string Name;
    std::int64_t Release = 0;
    std::string Repo;
    int Revision = 0;
};

class TSetupRunFixture : public ::testing::Test {
protected:
    static constexpr const char* SetupId = "5C1D2E3F-4A5B-4C6D-8E7F-A0B1C2D3E4F5";

    // files × size bytes of random content in the master's first revision; the second revision
    // changes one file and adds one.
    void StartServer(int files, std::size_t size, int rateKiBps = 0, bool withDependency = false, bool https = false)
    {
        TSvnServerOptions options;
        options.Https = https;
        if (rateKiBps > 0)
            options.RateLimitKiBps = {{"calc", rateKiBps}};
        Server = std::make_unique<TSvnHttpServer>(TestTmp() + "/apache", options);
        Calc = {"Calc", 40200, "calc"};
        auto& repo = Server->Repository("calc");
        std::vector<std::string> actions = {"mkdir", "bin", "mkdir", "data"};
        for (int i = 0; i < files; ++i)
            actions.insert(actions.end(), {"put", repo.Content(RandomBytes(size, 7000 + i)),
                                           (i % 2 ? "data/f" : "bin/p") + std::to_string(i) + ".bin"});
        Calc.Revision = repo.Commit(actions, "first");
        SecondRevision = repo.Commit({"put", repo.Content("second release\n"), "readme.txt", "put",
                                      repo.Content(RandomBytes(size, 1)), "bin/p0.bin"},
                                     "second");
        AppBytes = static_cast<std::int64_t>(files) * static_cast<std::int64_t>(size);
        if (withDependency) {
            Runtime = {"Runtime", 40101, "runtime"};
            auto& dep = Server->Repository("runtime");
            Runtime.Revision = dep.Commit({"mkdir", "lib", "put", dep.Content(RandomBytes(4096, 5)), "lib/rt.bin"});
        }
        Server->Start();
    }


    // An application of the descriptor: its release makes its build, the master alone has the
    // uninstall entry and the Start menu shortcut.
    OrvoTest::TDescriptorApp DescriptorApp(const TFaultApp& app, const std::string& url, const std::string& password,
                                           bool master) const
    {
        OrvoTest::TDescriptorApp d;
        d.SetupId = SetupId;
        d.Release = app.Release;
        d.Name = app.Name;
        d.SvnUrl = url;
        d.Revision = app.Revision;
        d.User = Server->Options().User;
        d.Password = password;
        d.Build = "3.0." + std::to_string(app.Release);
        d.ControlPanelUninstall = master;
        d.StartShortcut = master;
        return d;
    }

    struct TPackOptions {
        std::string Url = {};      // the master's repository address (default: Apache's)
        std::string Password = {}; // default: the right one
        std::string Name = "calc-setup";
    };

    static TPackOptions Named(const std::string& AName)
    {
        TPackOptions o;
        o.Name = AName;
        return o;
    }
    static TPackOptions WithPassword(const std::string& APassword)
    {
        TPackOptions o;
        o.Password = APassword;
        return o;
    }
    static TPackOptions WithUrl(const std::string& AUrl)
    {
        TPackOptions o;
        o.Url = AUrl;
        return o;
    }

    std::string PackSetup(const TFaultApp& master) { return PackSetup(master, TPackOptions{}); }
    std::string PackSetup(const TFaultApp& master, const TPackOptions& o)
    {
        const std::string password = o.Password.empty() ? Server->Options().Password : o.Password;
        std::vector<OrvoTest::TDescriptorApp> deps;
        if (!Runtime.Name.empty())
            deps.push_back(DescriptorApp(Runtime, Server->Url(Runtime.Repo), Server->Options().Password, false));
        const auto doc = SetupDescriptorJson(
            DescriptorApp(master, o.Url.empty() ? Server->Url(master.Repo) : o.Url, password, true), deps);
        return PackSetupProgram(doc, TestDir() + "/setup/", o.Name);
    }

    // Runs the setup to its end; stdout and stderr together.
    OrvoStore::Platform::TSpawnResult Run(const std::vector<std::string>& argv,
                                          const std::vector<std::string>& env = {})
    {
        OrvoStore::Platform::TSpawnOptions options;
        options.CaptureOutput = true;
        options.ExtraEnvironment = env;
        return OrvoStore::Platform::Spawn(argv, options);
    }

    // Starts the setup in the background, its output into OutputFile().
    pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$OUT\" 2>&1"};
        shell.insert(shell.end(), argv.begin(), argv.end());
        OrvoStore::Platform::TSpawnOptions options;
        options.Wait = false;
        options.Reap = false;
        options.ExtraEnvironment = env;
        options.ExtraEnvironment.push_back("OUT=" + OutputFile());
        const auto started = OrvoStore::Platform::Spawn(shell, options);
        return started.Started ? started.Pid : -1;
    }

    std::string OutputFile() const { return TestTmp() + "/setup-output.txt"; }
    std::string Output() const
    {
        return std::filesystem::exists(OutputFile()) ? ReadFile(OutputFile()) : std::string();
    }
    std::string TempArea() const { return TestTmp() + "/~OrvoStoreSetup/"; }
    std::string InstallDir(const TFaultApp& app) const { return TestRoot() + "/opt/Orvo/" + app.Name + "/"; }
    std::string CacheRoot() const { return TempArea() + "Cache/"; }
    std::string LogFile() const { return TempArea() + "Log/Calc.aclog"; }
    std::string StartMarker() const { return TempArea() + "Resource/calc-setup" + std::string(SetupId); }

    static std::int64_t TreeBytes(const std::string& root)
    {
        std::int64_t total = 0;
        std::error_code ec;
        if (!std::filesystem::exists(root, ec))
            return 0;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec))
                total += static_cast<std::int64_t>(it->file_size(ec));
        return total;
    }

    // The install folder without its installation information equals `svn export` of the revision.
    void ExpectInstalledExport(const TFaultApp& app, int revision)
    {
        const std::string exportDir = TestTmp() + "/export-" + app.Name;
        std::filesystem::remove_all(exportDir);
        SvnCommand({"export", "-q", "-r", std::to_string(revision), Server->Repository(app.Repo).FileUrl(), exportDir});
        auto installed = TreeOf(InstallDir(app));
        std::erase_if(installed, [](const auto& entry) { return entry.first.rfind(".InstallInfo/", 0) == 0; });
        EXPECT_EQ(installed, TreeOf(exportDir)) << app.Name;
    }

    // The registry values and menu entries of a machine, with its folders written as <root> and
    // <tmp>; the machine's own identifier differs from machine to machine and is left out.
    static std::string SystemEntriesOf(const std::string& root, const std::string& tmp)
    {
        std::string text;
        const std::string db = root + "/var/lib/orvostore/hklm.db";
        if (std::filesystem::exists(db))
            text += RunTool({"sqlite3", db, "select key, name, type, data from vals where name <> 'IdLocalMachine' "
                                            "order by key, name"})
                        .Output;
        const std::string menu = root + "/usr/local/share/applications/Applicazioni Orvo/";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(menu, ec))
            text += entry.path().filename().string() + "\n" + ReadFile(entry.path().string());
        text = std::regex_replace(text, std::regex(root), "<root>");
        return std::regex_replace(text, std::regex(tmp), "<tmp>");
    }

    // The stage a new release is put together in, beside the install folder.
    std::string StageDir(const std::string& root, const TFaultApp& app) const
    {
        return root + "/opt/Orvo/." + app.Name + ".orvostage";
    }

    // Files anywhere below root whose name holds the marker of an unfinished copy.
    static std::vector<std::string> TemporaryFiles(const std::string& root)
    {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->path().filename().string().find(".orvotmp") != std::string::npos)
                found.push_back(it->path().string());
        return found;
    }

    TScopedEnv FRuntime{"XDG_RUNTIME_DIR", TestTmp()};
    TSetupServiceFixture Service;
    std::unique_ptr<TSvnHttpServer> Server;
    TFaultApp Calc, Runtime;
    int SecondRevision = 0;
    std::int64_t AppBytes = 0;
};

} // namespace OrvoTest
