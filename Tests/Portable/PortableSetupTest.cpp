// The packed setup on machines that have nothing of ours installed: minimal Debian roots made by
// scripts/portable-roots (Debian 11 minbase; Debian 12 minbase with the libraries every desktop
// has), unpacked per test and entered with unshare + chroot. A setup packed by orvostore-pack from
// the template that carries its run-time (orvostore-setup-portable), for an application that
// Apache serves on 127.0.0.1, is copied into the root and run there: on the console with
// -SILENTMODE, and with its windows on a private X server (Xvfb on the host, its socket bound into
// the root), where xdotool clicks it through an installation, an update to a newer revision and
// the uninstall, and ImageMagick's import photographs every phase (kept under Testing/Screenshots
// of the build folder). Runs as root.
#include "Fixtures/ChildProcesses.h"
#include "Fixtures/MinimalRoot.h"
#include "Fixtures/SetupDescriptorJson.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"
#include "Fixtures/XvfbDisplay.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

const std::string kSetupId = "6B7C8D9E-0F1A-4B2C-9D3E-4F5A6B7C8D9E";
const std::string kMainClass = "TWinMainStoreOrvoStore" + kSetupId;
constexpr std::int64_t kRelease = 50200;
// The main window's start button ("Installa", "Disinstalla", at the end "Fine") and its green.
const QRect kButton(717, 455, 90, 30);
const QColor kGreen(0x0C, 0x7F, 0x07);

// Where scripts/portable-roots keeps the roots (the ctest fixture step runs it first).
std::string CachedRoot(const std::string& name)
{
    const char* cache = std::getenv("ORVOSTORE_PORTABLE_CACHE");
    return std::string(cache && *cache ? cache : "/var/cache/orvostore-portable") + "/" + name;
}

std::string ScreenshotFile(const std::string& name)
{
    const std::string folder = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/";
    fs::create_directories(folder);
    return folder + "portable-" + name + ".png";
}

std::string LastLines(const std::string& text, int lines)
{
    std::size_t at = text.size();
    for (int n = 0; n <= lines && at != std::string::npos && at > 0; ++n)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

class PortableSetup : public ::testing::Test {
protected:
    // Inside the root: the setups, the machine's ORVOSTORE_ROOT, the user's TMPDIR and runtime folder.
    static constexpr const char* kSetups = "/orvotest/setup/";
    static constexpr const char* kMachine = "/orvotest/root";
    static constexpr const char* kTmp = "/orvotest/tmp";
    static constexpr const char* kRuntime = "/orvotest/run";

    void SetUp() override
    {
        Server = std::make_unique<TSvnHttpServer>(TestTmp() + "/apache");
        auto& repo = Server->Repository("calc");
        FirstRevision = repo.Commit({"mkdir", "bin", "mkdir", "data", "mkdir", "data/tabelle",
                                     "put", repo.Content(RandomBytes(256 * 1024, 11)), "bin/calc",
                                     "put", repo.Content(RandomBytes(64 * 1024, 12)), "data/tabelle/aliquote.bin",
                                     "put", repo.Content("Calc 3.00\n"), "readme.txt",
                                     "put", repo.Content("note\n"), "data/Note di rilascio è.txt"},
                                    "first");
        // The newer release changes a file, adds one and drops one.
        SecondRevision = repo.Commit({"put", repo.Content("Calc 3.01\n"), "readme.txt",
                                      "put", repo.Content(RandomBytes(32 * 1024, 13)), "data/nuovo.bin",
                                      "rm", "data/tabelle/aliquote.bin"},
                                     "second");
        Server->Start();
    }

    // Packs a setup for release/revision with orvostore-pack from the template under test; answers
    // its host path.
    std::string Pack(std::int64_t release, int revision, const std::string& name)
    {
        TDescriptorApp calc;
        calc.SetupId = kSetupId;
        calc.Release = release;
        calc.Name = "Calc";
        calc.SvnUrl = Server->Url("calc");
        calc.Revision = revision;
        calc.User = Server->Options().User;
        calc.Password = Server->Options().Password;
        calc.ControlPanelUninstall = true;
        const std::string descriptor = TestDir() + "/" + name + ".json";
        WriteFile(descriptor, SetupDescriptorJson(calc, {}).dump(2));
        const std::string setup = TestDir() + "/" + name;
        RunToolOrThrow({ORVOSTORE_PACK_EXE, "--template", ORVOSTORE_PORTABLE_TEMPLATE, "--descriptor", descriptor,
                        "--output", setup});
        return setup;
    }

    // Unpacks the root and copies the setups into it; answers their paths inside the root.
    std::vector<std::string> EnterRoot(const std::string& tarName, const std::vector<std::string>& setups)
    {
        Root.emplace(CachedRoot(tarName), TestDir() + "/" + fs::path(tarName).stem().string());
        for (const char* folder : {kSetups, kMachine, kTmp, kRuntime})
            fs::create_directories(Root->HostPath(folder));
        for (const char* privateFolder : {kTmp, kRuntime})
            chmod(Root->HostPath(privateFolder).c_str(), 0700);
        std::vector<std::string> inside;
        for (const auto& setup : setups) {
            inside.push_back(kSetups + fs::path(setup).filename().string());
            fs::copy_file(setup, Root->HostPath(inside.back()));
        }
        return inside;
    }

    // The whole environment of a setup in the root: a user's basics, the test's own folders and
    // servers (the setup service fixture's settings), nothing else of the host.
    std::vector<std::string> Environment(const std::vector<std::string>& extra) const
    {
        std::vector<std::string> env = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                                         "HOME=/root",
                                         "USER=root",
                                         "LANG=C.UTF-8",
                                         std::string("ORVOSTORE_ROOT=") + kMachine,
                                         std::string("TMPDIR=") + kTmp,
                                         std::string("XDG_RUNTIME_DIR=") + kRuntime,
                                         "ORVOSTORE_DOWNLOAD_BASE=http://127.0.0.1:9"};
        for (const char* name : {"ORVOSTORE_SERVICE_BASE", "ORVOSTORE_SERVICE_USER", "ORVOSTORE_SERVICE_PASSWORD"})
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    std::string InstallDir() const { return Root->HostPath(std::string(kMachine) + "/opt/Orvo/Calc/"); }
    std::string Log() const
    {
        const std::string file = Root->HostPath(std::string(kTmp) + "/~OrvoStoreSetup/Log/Calc.aclog");
        return fs::exists(file) ? ReadFile(file) : std::string();
    }

    // The install folder without its installation information equals `svn export` of the revision.
    void ExpectInstalled(int revision)
    {
        const std::string exportDir = TestTmp() + "/export-r" + std::to_string(revision);
        fs::remove_all(exportDir);
        SvnCommand({"export", "-q", "-r", std::to_string(revision), Server->Repository("calc").FileUrl(), exportDir});
        auto installed = TreeOf(InstallDir());
        std::erase_if(installed, [](const auto& entry) { return entry.first.rfind(".InstallInfo/", 0) == 0; });
        EXPECT_EQ(installed, TreeOf(exportDir)) << "revision " << revision;
    }

    TSetupServiceFixture Service;
    std::unique_ptr<TSvnHttpServer> Server;
    int FirstRevision = 0;
    int SecondRevision = 0;
    std::optional<TMinimalRoot> Root;
};

TEST_F(PortableSetup, OnDebian11MinbaseTheConsoleInstallsTheApplication)
{
    const auto setup = EnterRoot("debian11.tar", {Pack(kRelease, FirstRevision, "calc-setup")});
    TRootRunOptions options;
    options.Environment = Environment({"ORVOSTORE_FRONTEND=console"});
    const auto run = Root->Run({setup[0], "-SILENTMODE", "-FORCECONNECTION"}, options, 300);
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find(std::string("Cartella di installazione: ") + kMachine + "/opt/Orvo/Calc/"),
              std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("L'installazione è stata completata"), std::string::npos) << run.Output;
    ExpectInstalled(FirstRevision);
    EXPECT_TRUE(fs::exists(InstallDir() + ".InstallInfo/Calc Installer.exe"));
}

// The main window is painted: the form's grey and the green button under the bar.
void ExpectPainted(const QImage& shot, const std::string& phase)
{
    ASSERT_EQ(shot.size(), QSize(830, 525)) << phase;
    EXPECT_EQ(shot.pixelColor(600, 140), QColor(0xE8, 0xE8, 0xE8)) << phase;
    EXPECT_EQ(shot.pixelColor(722, 459), kGreen) << phase;
}

TEST_F(PortableSetup, OnADebian12DesktopTheWindowsInstallUpdateAndUninstall)
{
    TXvfbDisplay display;
    ASSERT_TRUE(display.Started()) << "Xvfb did not start";
    const auto setups = EnterRoot("debian12-desktop.tar", {Pack(kRelease, FirstRevision, "calc-setup"),
                                                           Pack(kRelease + 1, SecondRevision, "calc-update")});
    struct TStep {
        std::string Name;
        std::vector<std::string> Command;
        int Revision; // installed afterwards; 0: nothing is left
    };
    const std::string installer = std::string(kMachine) + "/opt/Orvo/Calc/.InstallInfo/Calc Installer.exe";
    const std::vector<TStep> steps = {
        {"install", {setups[0], "-FORCECONNECTION"}, FirstRevision},
        {"update", {setups[1], "-FORCECONNECTION"}, SecondRevision},
        {"uninstall", {installer, "-UNISTALL", "-FORCECONNECTION"}, 0},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        TRootRunOptions options;
        options.Environment = Environment({"DISPLAY=" + display.Name()});
        options.XSocket = true;
        TRootProcess setup = Root->Start(step.Command, options);

        std::string window;
        ASSERT_TRUE(WaitUntil([&] {
            return setup.Wait(0) >= 0 || !(window = display.FindWindow(kMainClass)).empty();
        }, 120.0)) << setup.Output();
        ASSERT_FALSE(window.empty()) << "the setup ended without a window:\n" << setup.Output();
        ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("TWinAboutIniziale").empty(); }, 30.0)) << "the splash hides";
        const std::string readyFile = ScreenshotFile(step.Name + "-ready");
        ASSERT_TRUE(display.Photograph(window, readyFile));
        const QImage ready(QString::fromStdString(readyFile));
        ExpectPainted(ready, step.Name + " ready");

        display.Click(window, 762, 470); // "Installa" / "Disinstalla"
        // The end: the green button is back with another caption ("Fine").
        const std::string finishedFile = ScreenshotFile(step.Name + "-finished");
        const bool finished = WaitUntil([&] {
            if (!display.Photograph(window, finishedFile))
                return false;
            const QImage shot(QString::fromStdString(finishedFile));
            return shot.size() == ready.size() && shot.pixelColor(722, 459) == kGreen &&
                   shot.copy(kButton) != ready.copy(kButton);
        }, 180.0);
        if (!finished) {
            // What stands in the way (a message box, a dialog) is on the screen.
            const std::string screen = ScreenshotFile(step.Name + "-stuck");
            display.Run({"timeout", "30", "import", "-silent", "-window", "root", screen});
            FAIL() << "the operation did not end; the screen is in " << screen << "\n"
                   << LastLines(Log(), 12) << setup.Output();
        }
        ExpectPainted(QImage(QString::fromStdString(finishedFile)), step.Name + " finished");
        display.Click(window, 762, 470); // "Fine"
        ASSERT_EQ(setup.Wait(60.0), 0) << setup.Output();
        EXPECT_TRUE(display.FindWindow(kMainClass).empty());

        if (step.Revision > 0)
            ExpectInstalled(step.Revision);
        else
            EXPECT_FALSE(fs::exists(InstallDir())) << setup.Output();
    }
}

} // namespace
