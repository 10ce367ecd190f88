// The setup program end to end, as a user or a script runs it on a machine without a display:
// a setup packed with orvostore-pack's format (two dependencies and a master served by Apache
// on 127.0.0.1), started with -SILENTMODE in a private ORVOSTORE_ROOT and TMPDIR, interrupted
// with SIGINT or SIGKILL and started again, failing on a broken repository, and uninstalled
// through the installer copy it leaves in the application's folder.
#include "Platform/Process.h"
#include "Utils/ProcessUtils.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SetupDescriptorJson.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

using namespace OrvoStore;
using OrvoTest::RandomBytes;
namespace fs = std::filesystem;

namespace {

const std::string kSetupId = "7A2B3C4D-5E6F-4A70-8B91-A2B3C4D5E6F7";

struct TAppSpec {
    std::string Name;     // program name and folder
    std::int64_t Release;
    std::string Repo;     // repository name on the server
    int Revision = 0;
};


// The master is release 3.00 with the uninstall entry; the dependencies are 1.10.
OrvoTest::TDescriptorApp DescriptorApp(const TAppSpec& app, const std::string& url, const std::string& user,
                                       const std::string& password, bool master)
{
    OrvoTest::TDescriptorApp d;
    d.SetupId = kSetupId;
    d.Release = app.Release;
    d.Name = app.Name;
    d.SvnUrl = url;
    d.Revision = app.Revision;
    d.User = user;
    d.Password = password;
    d.VersionText = master ? "3.00" : "1.10";
    d.Version = master ? 3.0 : 1.1;
    d.Build = master ? "3.0.1" : "1.10.2";
    d.ControlPanelUninstall = master;
    return d;
}

std::string TempArea() { return OrvoTest::TestTmp() + "/~OrvoStoreSetup/"; }

// Names of the steps of the log lines, in order (field 17 of each line).
std::vector<std::string> LoggedStepNames(const std::string& logFile)
{
    std::vector<std::string> names;
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0, pos;
        while ((pos = line.find("; ", start)) != std::string::npos) {
            fields.push_back(line.substr(start, pos - start));
            start = pos + 2;
        }
        fields.push_back(line.substr(start));
        if (fields.size() >= 17)
            names.push_back(fields[16]);
    }
    return names;
}

std::vector<std::string> LogLinesWith(const std::string& logFile, const std::string& text)
{
    std::vector<std::string> lines;
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
    return lines;
}

std::int64_t TreeBytes(const std::string& root)
{
    std::int64_t total = 0;
    std::error_code ec;
    if (!fs::exists(root, ec))
        return 0;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            total += static_cast<std::int64_t>(it->file_size(ec));
    return total;
}

class SetupE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrvoTest::TSvnServerOptions options;
        options.RateLimitKiBps = RateLimits();
        Server = std::make_unique<OrvoTest::TSvnHttpServer>(OrvoTest::TestTmp() + "/apache", options);
        Runtime = {"Runtime", 30101, "runtime"};
        Stampa = {"Stampa", 30102, "stampa"};
        Calc = {"Calc", 30200, "calc"};
        Runtime.Revision = Fill(Runtime.Repo, 6, 4096, 1);
        Stampa.Revision = Fill(Stampa.Repo, StampaFiles(), StampaFileSize(), 2);
        Calc.Revision = Fill(Calc.Repo, 5, 2048, 3);
        Server->Start();
    }

    virtual std::vector<std::pair<std::string, int>> RateLimits() const { return {}; }
    virtual int StampaFiles() const { return 8; }
    virtual std::size_t StampaFileSize() const { return 8192; }

    // A repository with `files` files in two folders, committed in two revisions (the second
    // changes a file), answering the revision to install.
    int Fill(const std::string& repo, int files, std::size_t size, unsigned seed)
    {
        auto& r = Server->Repository(repo);
        std::vector<std::string> actions = {"mkdir", "bin", "mkdir", "data"};
        for (int i = 0; i < files; ++i)
            actions.insert(actions.end(), {"put", r.Content(RandomBytes(size, seed * 1000 + i)),
                                           (i % 2 ? "data/file" : "bin/part") + std::to_string(i) + ".bin"});
        actions.insert(actions.end(), {"put", r.Content(repo + " readme\n"), "readme.txt"});
        r.Commit(actions, "first");
        return r.Commit({"put", r.Content(repo + " readme, second release\n"), "readme.txt"}, "second");
    }

    // masterLanguage: the master's AppLngExt (the interface language).
    std::string PackSetup(const std::string& stampaUrl = {}, const std::string& masterLanguage = "IT")
    {
        const auto& o = Server->Options();
        auto master = DescriptorApp(Calc, Server->Url(Calc.Repo), o.User, o.Password, true);
        master.LanguageExt = masterLanguage;
        const auto doc = OrvoTest::SetupDescriptorJson(
            master, {DescriptorApp(Runtime, Server->Url(Runtime.Repo), o.User, o.Password, false),
                     DescriptorApp(Stampa, stampaUrl.empty() ? Server->Url(Stampa.Repo) : stampaUrl, o.User,
                                   o.Password, false)});
        return OrvoTest::PackSetupProgram(doc, OrvoTest::TestDir() + "/setup/", "calc-setup");
    }

    Platform::TSpawnResult RunSetup(const std::vector<std::string>& argv)
    {
        Platform::TSpawnOptions options;
        options.CaptureOutput = true;
        return Platform::Spawn(argv, options);
    }

    // Starts the setup without waiting; its output goes to OutputFile() (the shell only sets
    // up the redirection and is replaced by the setup).
    pid_t StartSetup(const std::vector<std::string>& argv)
    {
        std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$OUT\" 2>&1"};
        shell.insert(shell.end(), argv.begin(), argv.end());
        Platform::TSpawnOptions options;
        options.Wait = false;
        options.Reap = false;
        options.ExtraEnvironment = {"OUT=" + OutputFile()};
        const auto started = Platform::Spawn(shell, options);
        return started.Started ? started.Pid : -1;
    }
    std::string OutputFile() const { return OrvoTest::TestTmp() + "/setup-output.txt"; }
    std::string Output() const { return fs::exists(OutputFile()) ? OrvoTest::ReadFile(OutputFile()) : std::string(); }

    std::string InstallDir(const TAppSpec& app) const { return OrvoTest::TestRoot() + "/opt/Orvo/" + app.Name + "/"; }
    std::string CacheDir(const TAppSpec& app) const
    {
        return TempArea() + "Cache/0_" + std::to_string(Calc.Release) + "/~" + std::to_string(app.Release) + "/";
    }
    std::string LogFile() const { return TempArea() + "Log/Calc.aclog"; }
    std::string NotificationsLog() const { return TempArea() + "Log/notifications.log"; }
    std::string TempCopy() const
    {
        return TempArea() + "Resource/0_" + std::to_string(Calc.Release) + "/calc-setup";
    }

    // The install folder without the installation information equals `svn export` of the revision.
    void ExpectInstalledExport(const TAppSpec& app)
    {
        const std::string exportDir = OrvoTest::TestTmp() + "/export-" + app.Name;
        fs::remove_all(exportDir);
        OrvoTest::SvnCommand({"export", "-q", "-r", std::to_string(app.Revision),
                              Server->Repository(app.Repo).FileUrl(), exportDir});
        auto installed = OrvoTest::TreeOf(InstallDir(app));
        std::erase_if(installed, [](const auto& entry) { return entry.first.rfind(".InstallInfo/", 0) == 0; });
        EXPECT_EQ(installed, OrvoTest::TreeOf(exportDir)) << app.Name;
    }

    int CountNotifications(const std::string& event) const
    {
        int n = 0;
        std::ifstream in(NotificationsLog());
        for (std::string line; std::getline(in, line);)
            n += line.size() >= event.size() && line.compare(line.size() - event.size(), event.size(), event) == 0;
        return n;
    }

    OrvoTest::TScopedEnv FRuntime{"XDG_RUNTIME_DIR", OrvoTest::TestTmp()};
    OrvoTest::TSetupServiceFixture Service;
    std::unique_ptr<OrvoTest::TSvnHttpServer> Server;
    TAppSpec Runtime, Stampa, Calc;
};

} // namespace

TEST_F(SetupE2E, SilentInstallRunsTheDependenciesThenTheMasterAndLogsTheRun)
{
    const std::string setup = PackSetup();
    const auto run = RunSetup({setup, "-SILENTMODE", "-FORCECONNECTION"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("Cartella di installazione: " + InstallDir(Calc)), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Step 3 di 3 - "), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("L'installazione è stata completata"), std::string::npos) << run.Output;

    for (const auto* app : {&Runtime, &Stampa, &Calc})
        ExpectInstalledExport(*app);
    EXPECT_TRUE(fs::exists(InstallDir(Calc) + ".InstallInfo/Calc Installer.exe"));

    // The jobs ran in order: one 600 per application, dependencies first, the master last.
    const auto runs = LogLinesWith(LogFile(), "; stlgAppRun; ");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NE(runs[0].find("Runtime"), std::string::npos);
    EXPECT_NE(runs[1].find("Stampa"), std::string::npos);
    EXPECT_NE(runs[2].find("Calc"), std::string::npos);

    const auto steps = LoggedStepNames(LogFile());
    auto position = [&](const std::string& name) {
        return std::find(steps.begin(), steps.end(), name) - steps.begin();
    };
    const auto count = [&](const std::string& name) { return std::count(steps.begin(), steps.end(), name); };
    EXPECT_EQ(count("stlgLoadApps"), 1);
    EXPECT_EQ(count("stlgAppRun"), 3);
    EXPECT_EQ(count("stlgBeginInstall"), 3);
    EXPECT_EQ(count("stlgSvnDownLoad"), 3);
    EXPECT_EQ(count("stlgSyncInstalled"), 3);
    EXPECT_EQ(count("stlgEndInstall"), 3);
    EXPECT_EQ(count("stlgEndSetup"), 1);
    EXPECT_LT(position("stlgLoadApps"), position("stlgAppRun"));
    EXPECT_EQ(steps.back(), "stlgEndSetup");
    // No error but the three attempts of each process at the package description, which this
    // release does not publish, and the warning line of each plain-http address of the run.
    const auto unprotected = LogLinesWith(LogFile(), "Connessione non protetta (http): ").size();
    EXPECT_EQ(unprotected, 4u); // the download base and the three repositories
    // A setup without the maker's keys says once that it verifies nothing.
    const auto unverified = LogLinesWith(LogFile(), "nulla di quanto installa viene verificato").size();
    EXPECT_EQ(unverified, 1u);
    EXPECT_EQ(count("stlgInError"),
              static_cast<long>(LogLinesWith(LogFile(), "[_DowloadInfo: ").size() + unprotected + unverified));
    EXPECT_EQ(LogLinesWith(LogFile(), "[_DowloadInfo: ").size(), 6u);

    // The end of the setup carries the run's figures: the master's operation and the bytes.
    const auto end = LogLinesWith(LogFile(), "; stlgEndSetup; ");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NE(end[0].find("; sncopInstall; "), std::string::npos) << end[0];
    EXPECT_EQ(end[0].find("(0 byte)"), std::string::npos) << end[0];
    EXPECT_NE(end[0].find(" byte)"), std::string::npos) << end[0];

    EXPECT_EQ(CountNotifications("START"), 1);
    EXPECT_EQ(CountNotifications("COMPLETE"), 1);
    EXPECT_EQ(CountNotifications("CANCEL"), 0);
    // A finished setup leaves no cache behind.
    EXPECT_FALSE(fs::exists(TempArea() + "Cache/0_" + std::to_string(Calc.Release)));
}

TEST_F(SetupE2E, WithoutSilentModeTheConsoleAsksAndEndOfInputMeansNo)
{
    const std::string setup = PackSetup();
    const auto run = RunSetup({setup, "-FORCECONNECTION"}); // standard input is /dev/null
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_NE(run.Output.find("Procedere? [s/N]"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Operazione non avviata."), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(InstallDir(Runtime)));
    // Nothing started: the setup is cancelled.
    const auto steps = LoggedStepNames(LogFile());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "stlgCancelSetup"), 1);
    EXPECT_EQ(CountNotifications("CANCEL"), 1);
}

TEST_F(SetupE2E, TheConsoleSpeaksTheSetupsLanguageOrForXXTheSystemsAndTheLogStaysItalian)
{
    struct Case {
        const char* LngExt;
        const char* Lang; // the system's locale
        std::vector<std::string> Expected;
    } cases[] = {
        {"EN", "it_IT.UTF-8",
         {"Version: ", "Language: Italiano", "Installation folder: " + InstallDir(Calc),
          "Download the application and install it on this PC", "Step 3 of 3 - ", "Downloading...",
          "The installation has been completed in: " + InstallDir(Calc)}},
        {"XX", "de_DE.UTF-8",
         {"Version: ", "Installationsordner: " + InstallDir(Calc), "Schritt 3 von 3 - ", "Wird heruntergeladen...",
          "Die Installation wurde abgeschlossen in: " + InstallDir(Calc)}},
    };
    OrvoTest::TScopedEnv all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.LngExt);
        OrvoTest::TScopedEnv lang("LANG", std::string(c.Lang));
        const std::string setup = PackSetup({}, c.LngExt);
        const auto run = RunSetup({setup, "-SILENTMODE", "-FORCECONNECTION"});
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        for (const std::string& text : c.Expected)
            EXPECT_NE(run.Output.find(text), std::string::npos) << text << " in:\n" << run.Output;
        for (const char* italian : {"Cartella di installazione", "Step 3 di 3", "Download in corso"})
            EXPECT_EQ(run.Output.find(italian), std::string::npos) << italian;
        // The log is read by other programs: its texts stay as they are in every language.
        const auto switched = LogLinesWith(LogFile(), "; stlgInitLg; ");
        ASSERT_FALSE(switched.empty());
        EXPECT_NE(switched.back().find(c.LngExt == std::string("EN") ? "EN" : "DE"), std::string::npos) << switched.back();
        EXPECT_FALSE(LogLinesWith(LogFile(), "; stlgEndSetup; ").empty());
        // Next case: a machine without this setup.
        for (const auto* app : {&Runtime, &Stampa, &Calc})
            fs::remove_all(InstallDir(*app));
        fs::remove_all(OrvoTest::TestRoot() + "/var");
        fs::remove_all(TempArea());
    }
}

TEST_F(SetupE2E, AFailingDependencyStopsBeforeTheMasterAndTheNextStartRunsItAgain)
{
    // The address carries credentials of its own: they reach no output, log or notification.
    std::string missing = Server->BaseUrl() + "/missing";
    missing.insert(missing.find("://") + 3, "orvo:url-secret@");
    const std::string broken = PackSetup(missing);
    const auto run = RunSetup({broken, "-SILENTMODE", "-FORCECONNECTION"});
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_NE(run.Output.find("ERRORE: "), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Installazione interrotta!"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Motivo: "), std::string::npos) << run.Output;
    for (const std::string& text : {run.Output, OrvoTest::ReadFile(LogFile()), OrvoTest::ReadFile(NotificationsLog())})
        EXPECT_EQ(text.find("url-secret"), std::string::npos) << text;
    ExpectInstalledExport(Runtime);
    EXPECT_FALSE(fs::exists(InstallDir(Calc)));
    EXPECT_EQ(LogLinesWith(LogFile(), "; stlgAppRun; ").size(), 2u);
    EXPECT_EQ(CountNotifications("CANCEL"), 1);

    // The repository is back: the next start installs the failed dependency and the master;
    // the dependency before it, installed and registered, is not run again.
    const std::string fixed = PackSetup();
    const auto again = RunSetup({fixed, "-SILENTMODE", "-FORCECONNECTION"});
    ASSERT_EQ(again.ExitCode, 0) << again.Output;
    const auto runs = LogLinesWith(LogFile(), "; stlgAppRun; ");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_NE(runs[2].find("Stampa"), std::string::npos) << runs[2];
    EXPECT_NE(runs[3].find("Calc"), std::string::npos) << runs[3];
    for (const auto* app : {&Runtime, &Stampa, &Calc})
        ExpectInstalledExport(*app);
}

TEST_F(SetupE2E, UninstallThroughTheInstalledInstallerRemovesTheMaster)
{
    const std::string setup = PackSetup();
    ASSERT_EQ(RunSetup({setup, "-SILENTMODE", "-FORCECONNECTION"}).ExitCode, 0);
    const std::string installer = InstallDir(Calc) + ".InstallInfo/Calc Installer.exe";
    ASSERT_TRUE(fs::exists(installer));

    const auto run = RunSetup({installer, "-UNISTALL", "-SILENTMODE", "-FORCECONNECTION"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("Rimozione completata."), std::string::npos) << run.Output;
    // The program's folder is gone with its uninstall entry; the dependencies stay.
    EXPECT_FALSE(fs::exists(InstallDir(Calc))) << run.Output;
    const auto steps = LoggedStepNames(LogFile());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "stlgEndSetup"), 2);
    ExpectInstalledExport(Runtime);
    ExpectInstalledExport(Stampa);
}

namespace {

// The second dependency is large and served slowly, so that its download can be interrupted.
class SetupE2EInterrupted : public SetupE2E {
protected:
    std::vector<std::pair<std::string, int>> RateLimits() const override { return {{"stampa", 1024}}; }
    int StampaFiles() const override { return 40; }
    std::size_t StampaFileSize() const override { return 100 * 1024; }

    // Starts the setup, waits until the second dependency's download is under way, and
    // interrupts it with `signal` (SIGINT to the program the user started; SIGKILL to the
    // working copy, as a power cut would). Answers the exit code of the program.
    int InterruptDuringSecondDependency(const std::string& setup, int signal)
    {
        const pid_t pid = StartSetup({setup, "-SILENTMODE", "-FORCECONNECTION"});
        EXPECT_GT(pid, 0);
        const bool downloading = OrvoTest::WaitUntil([&] { return TreeBytes(CacheDir(Stampa)) > 1200 * 1024; }, 60.0);
        EXPECT_TRUE(downloading);
        if (signal == SIGKILL)
            KillProcessesByPath(TempCopy());
        else
            Platform::SendSignal(pid, signal);
        return Platform::WaitForProcess(pid);
    }

    // Starts the setup again: it resumes the second dependency (the first shown as done), fetches
    // only what the interrupted run had not, and installs all three applications.
    void ExpectTheNextStartResumesTheSecondDependency(const std::string& setup)
    {
        const std::int64_t servedBefore = Server->AccessLogBytes();
        const auto again = RunSetup({setup, "-SILENTMODE", "-FORCECONNECTION"});
        ASSERT_EQ(again.ExitCode, 0) << again.Output;
        EXPECT_NE(again.Output.find("Operazione sospesa: Step 2 di 3 - "), std::string::npos) << again.Output;
        for (const auto* app : {&Runtime, &Stampa, &Calc})
            ExpectInstalledExport(*app);
        const std::int64_t servedAgain = Server->AccessLogBytes() - servedBefore;
        const std::int64_t stampaBytes = StampaFiles() * static_cast<std::int64_t>(StampaFileSize());
        // The interrupted run had fetched more than 600 KiB of it (its cache held twice that, the
        // pristine copies and the files); allow 300 KiB for the protocol and the master.
        EXPECT_LT(servedAgain, stampaBytes - 300 * 1024) << "served " << servedAgain;
        // The first dependency was not run again.
        const auto runs = LogLinesWith(LogFile(), "; stlgAppRun; ");
        ASSERT_EQ(runs.size(), 4u);
        EXPECT_NE(runs[2].find("Stampa"), std::string::npos);
    }
};

} // namespace

TEST_F(SetupE2EInterrupted, SigintSuspendsTheSecondDependencyAndTheNextStartResumesIt)
{
    const std::string setup = PackSetup();
    const int code = InterruptDuringSecondDependency(setup, SIGINT);
    EXPECT_EQ(code, 2) << Output();
    EXPECT_NE(Output().find("Operazione sospesa. Avvia di nuovo il setup per riprendere."), std::string::npos)
        << Output();
    ExpectInstalledExport(Runtime);
    EXPECT_FALSE(fs::exists(InstallDir(Calc)));
    // The state and the partial working copy are kept; the setup counts as cancelled.
    EXPECT_TRUE(fs::exists(CacheDir(Stampa) + "~State.Info"));
    const std::int64_t kept = TreeBytes(CacheDir(Stampa));
    EXPECT_GT(kept, 600 * 1024);
    auto steps = LoggedStepNames(LogFile());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "stlgSuspended"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "stlgCancelSuspended"), 1);
    EXPECT_EQ(CountNotifications("CANCEL"), 1);

    ExpectTheNextStartResumesTheSecondDependency(setup);
    EXPECT_EQ(CountNotifications("COMPLETE"), 1);
}

TEST_F(SetupE2EInterrupted, AKilledSetupResumesFromItsCacheAtTheNextStart)
{
    const std::string setup = PackSetup();
    InterruptDuringSecondDependency(setup, SIGKILL);
    EXPECT_TRUE(fs::exists(CacheDir(Stampa) + "~State.Info"));
    EXPECT_GT(TreeBytes(CacheDir(Stampa)), 600 * 1024);
    // The start marker of the killed run is younger than 30 s: wait until it no longer blocks.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    fs::remove(TempArea() + "Resource/calc-setup" + kSetupId);

    ExpectTheNextStartResumesTheSecondDependency(setup);
}

TEST(DemoScript, InstallsTheDemoApplicationIntoItsSandboxAndSaysWhere)
{
    const std::string source = fs::canonical(fs::path(ORVOSTORE_TEST_FIXTURES_DIR) / ".." / "..").string();
    const std::string sandbox = OrvoTest::TestTmp() + "/demo";
    Platform::TSpawnOptions options;
    options.CaptureOutput = true;
    options.ExtraEnvironment = {std::string("ORVOSTORE_BUILD_DIR=") + ORVOSTORE_BINARY_DIR,
                                "ORVOSTORE_DEMO_DIR=" + sandbox, "ORVOSTORE_JOBS=1"};
    const auto run = Platform::Spawn({"/bin/bash", source + "/scripts/demo"}, options);
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const std::string app = sandbox + "/root/opt/Orvo/Demo App/";
    EXPECT_NE(run.Output.find("program:          " + app + "DemoApp.exe"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("registry store:   " + sandbox + "/root/var/lib/orvostore/hklm.db"), std::string::npos);
    EXPECT_NE(run.Output.find("OrvoStore demo application, installed in " + app.substr(0, app.size() - 1)),
              std::string::npos) << run.Output;
    // The hook ran with its placeholders filled in; the menu entries (the program's and its
    // uninstaller's) and the desktop entry are there.
    EXPECT_EQ(OrvoTest::ReadFile(app + "hook-ran.txt"),
              "installed by the OrvoStore demo setup into " + app.substr(0, app.size() - 1) + "\n");
    int entries = 0;
    for (const char* folder : {"/root/usr/local/share/applications/Applicazioni Orvo", "/root/Desktop"})
        for (const auto& entry : fs::directory_iterator(sandbox + folder))
            entries += entry.path().extension() == ".desktop";
    EXPECT_EQ(entries, 3);
    EXPECT_TRUE(fs::exists(sandbox + "/root/opt/Orvo/Demo Runtime/lib/libdemo.txt"));
}
