// The setup program with its windows, as a user on a desktop runs it: under a private X server
// (Xvfb) the packed setup shows its splash and then the main window, found by its window class;
// xdotool clicks "Installa" and then "Fine", Apache on 127.0.0.1 serves the application, and
// ImageMagick's import photographs each phase (kept under Testing/Screenshots of the build
// folder). Also: a second start raises the first window; a user without the rights is sent to
// pkexec with a display and told to use sudo without one.
#include "Descriptor/AcResourceStream.h"
#include "Descriptor/CredentialCipher.h"
#include "Platform/Process.h"
#include "Platform/SystemInfo.h"
#include "Startup/StartupSequence.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"
#include "Fixtures/XvfbDisplay.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

const std::string kSetupId = "3C4D5E6F-7A80-4B91-8CA2-B3C4D5E6F708";
const std::string kMainClass = "TWinMainStoreOrvoStore" + kSetupId;

nlohmann::json MasterJson(const std::string& url, int revision, const std::string& setupId)
{
    return {
        {"Id_Licenza", setupId}, {"Id_RilascioOrvoStore", 40100}, {"AppProgramName", "Calc"},
        {"AppProgramType", "PRO"}, {"AppVersioneStr", "3.00"}, {"AppVersione", 3.0}, {"AppBuild", "3.0.1"},
        {"AppLngExt", "IT"}, {"AppLngStr", "Italiano"}, {"SvnURL", url}, {"SvnRev", revision},
        {"SvnUser", ScrambleCredential("orvo")}, {"SvnPwd", ScrambleCredential("secret-pw")}, {"Is64bit", "1"},
        {"DirSizeMByte", 1}, {"AppExeName", "Calc"}, {"AppDirName", "Calc"}, {"CreateControlPanelUninstall", "1"},
        {"CreateStartShortcut", "0"}, {"CreateDesktopShortcut", "0"}, {"IsVersioneSviluppo", "0"},
        {"IdProvider", "B1C2D3E4-F5A6-4711-8899-AABBCCDDEEFF"}, {"Nome", "Calc_IT"}, {"ShutdownSO", "0"},
        {"DataRilascio", "12/12/2026"}, {"FileName", "Calc_Setup.exe"},
        {"URLLicenza", "https://www.orvo.example/licenza.html"}, {"WinMinVersion", "Windows 7"},
        {"SPKMinVersion", 0}, {"IsDistribuzione", "1"}, {"NomeFamiglia", "Calc"},
        {"DipendenzeEsterne", nlohmann::json::array()}};
}

std::string ScreenshotFolder()
{
    const std::string folder = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/";
    fs::create_directories(folder);
    return folder;
}

class WindowE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Started()) << "Xvfb did not start";
    }
    void StartApache(int kibPerSecond)
    {
        TSvnServerOptions options;
        if (kibPerSecond > 0)
            options.RateLimitKiBps = {{"calc", kibPerSecond}};
        Server = std::make_unique<TSvnHttpServer>(TestTmp() + "/apache", options);
        auto& repo = Server->Repository("calc");
        std::vector<std::string> actions = {"mkdir", "bin", "mkdir", "data"};
        for (int i = 0; i < 8; ++i)
            actions.insert(actions.end(), {"put", repo.Content(std::string(64 * 1024, static_cast<char>('a' + i))),
                                           "data/part" + std::to_string(i) + ".bin"});
        actions.insert(actions.end(), {"put", repo.Content("calc readme\n"), "readme.txt"});
        Revision = repo.Commit(actions);
        Server->Start();
    }
    std::string PackSetup(const std::string& setupId = kSetupId, const std::string& name = "calc-setup",
                          const std::string& language = "IT")
    {
        nlohmann::json doc;
        // Without a server the setup never reaches the repository, but its revision must still be one.
        doc["Response"]["GetInfoSetup"]["InfoSetup"] =
            MasterJson(Server ? Server->Url("calc") : "http://127.0.0.1:1/svn/calc", Server ? Revision : 1, setupId);
        doc["Response"]["GetInfoSetup"]["InfoSetup"]["AppLngExt"] = language;
        doc["Response"]["GetInfoSetup"]["DipendenzeInterne"] = nlohmann::json::array();
        doc["Result"] = true;
        doc["Msg"] = nullptr;
        const std::string folder = TestDir() + "/" + name + "/";
        fs::create_directories(folder);
        TAcInfoLicenza holder;
        holder.FDataJson = doc.dump(2);
        holder.SaveResFileCopy(ORVOSTORE_SETUP_EXE, folder + name);
        return folder + name;
    }
    // Starts the setup on the private display with the front end chosen by the display.
    pid_t StartOnDisplay(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {})
    {
        Platform::TSpawnOptions options;
        options.Wait = false;
        options.Reap = false;
        options.OutputFile = TestTmp() + "/setup-output.txt";
        options.ExtraEnvironment = environment;
        options.ExtraEnvironment.push_back("DISPLAY=" + Display.Name());
        const auto started = Platform::Spawn(argv, options);
        return started.Started ? Guard.Add(started.Pid) : -1;
    }
    // Waits for the child's end; its exit code, or -1 when it still runs after `seconds`.
    static int WaitForExit(pid_t pid, double seconds)
    {
        int status = 0;
        pid_t done = 0;
        WaitUntil([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, seconds);
        if (done != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string FindWindow(const std::string& className)
    {
        const std::string out = Display.Run({"xdotool", "search", "--onlyvisible", "--class", "^" + className + "$"});
        return out.substr(0, out.find('\n'));
    }
    // The window as it is on the screen: a part of the root window, cut at the window's place
    // (photographing the window itself waits forever when it goes away meanwhile).
    QImage Screenshot(const std::string& window, const std::string& name)
    {
        const std::string file = ScreenshotFolder() + name + ".png";
        fs::remove(file);
        std::map<std::string, std::string> geometry;
        std::istringstream lines(Display.Run({"xdotool", "getwindowgeometry", "--shell", window}));
        for (std::string line; std::getline(lines, line);)
            if (const auto eq = line.find('='); eq != std::string::npos)
                geometry[line.substr(0, eq)] = line.substr(eq + 1);
        if (geometry["WIDTH"].empty())
            return {};
        const std::string crop = geometry["WIDTH"] + "x" + geometry["HEIGHT"] + "+" + geometry["X"] + "+" + geometry["Y"];
        Display.Run({"timeout", "30", "import", "-silent", "-window", "root", "-crop", crop, "+repage", file});
        return QImage(QString::fromStdString(file));
    }
    std::string Log() const
    {
        const std::string file = TestTmp() + "/~OrvoStoreSetup/Log/Calc.aclog";
        return fs::exists(file) ? ReadFile(file) : std::string();
    }
    void Click(const std::string& window, int x, int y)
    {
        Display.Run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
        Display.Run({"xdotool", "click", "1"});
    }
    // The window is painted: the form's grey and the green start button.
    static void ExpectPainted(const QImage& shot, const char* phase)
    {
        ASSERT_EQ(shot.size(), QSize(830, 525)) << phase;
        EXPECT_EQ(shot.pixelColor(600, 140), QColor(0xE8, 0xE8, 0xE8)) << phase;
        EXPECT_EQ(shot.pixelColor(722, 459), QColor(0x0C, 0x7F, 0x07)) << phase;
    }

    TXvfbDisplay Display;
    TChildGuard Guard;
    TScopedEnv Runtime{"XDG_RUNTIME_DIR", TestTmp()};
    TScopedEnv Frontend{"ORVOSTORE_FRONTEND", std::nullopt};
    TScopedEnv QtPlatform{"QT_QPA_PLATFORM", std::nullopt};
    TSetupServiceFixture Service;
    std::unique_ptr<TSvnHttpServer> Server;
    int Revision = 0;
};

TEST_F(WindowE2E, SplashThenMainWindowInstallsOnClickAndFineEndsTheProgram)
{
    StartApache(64);
    const std::string setup = PackSetup();
    const pid_t pid = StartOnDisplay({setup, "-FORCECONNECTION"});
    ASSERT_GT(pid, 0);

    // The splash comes first; it is photographed while it shows.
    std::string splash, window;
    ASSERT_TRUE(WaitUntil([&] {
        if (splash.empty() && !(splash = FindWindow("TWinAboutIniziale")).empty())
            Screenshot(splash, "splash");
        return !(window = FindWindow(kMainClass)).empty();
    }, 120.0)) << ReadFile(TestTmp() + "/setup-output.txt");
    EXPECT_FALSE(splash.empty()) << "the splash was never seen";
    ASSERT_TRUE(WaitUntil([&] { return FindWindow("TWinAboutIniziale").empty(); }, 30.0)) << "the splash is hidden";

    ExpectPainted(Screenshot(window, "main-ready"), "ready");
    Click(window, 762, 470); // "Installa"
    // While it downloads, "Sospendi" (grey) takes the place below the bar and the detail line shows.
    QImage running;
    ASSERT_TRUE(WaitUntil([&] {
        running = Screenshot(window, "main-running");
        return running.size() == QSize(830, 525) && running.pixelColor(730, 471) == QColor(0x81, 0x81, 0x81);
    }, 60.0)) << Log();
    // The start button is gone while the job runs.
    EXPECT_NE(running.pixelColor(722, 459), QColor(0x0C, 0x7F, 0x07));

    ASSERT_TRUE(WaitUntil([&] { return Log().find("; stlgEndSetup; ") != std::string::npos; }, 180.0)) << Log();
    QImage finished;
    // The window shows "Fine" once it has drawn the last update.
    ASSERT_TRUE(WaitUntil([&] {
        finished = Screenshot(window, "main-finished");
        return finished.size() == QSize(830, 525) && finished.pixelColor(722, 459) == QColor(0x0C, 0x7F, 0x07);
    }, 30.0));
    ExpectPainted(finished, "finished");
    Click(window, 762, 470); // "Fine"
    EXPECT_EQ(WaitForExit(pid, 60.0), 0) << ReadFile(TestTmp() + "/setup-output.txt");
    EXPECT_TRUE(FindWindow(kMainClass).empty());

    const std::string exportDir = TestTmp() + "/export";
    SvnCommand({"export", "-q", "-r", std::to_string(Revision), Server->Repository("calc").FileUrl(), exportDir});
    auto installed = TreeOf(TestRoot() + "/opt/Orvo/Calc/");
    std::erase_if(installed, [](const auto& entry) { return entry.first.rfind(".InstallInfo/", 0) == 0; });
    EXPECT_EQ(installed, TreeOf(exportDir));
}

TEST_F(WindowE2E, TheKeyboardAloneInstallsAndEndsTheProgram)
{
    StartApache(0);
    const pid_t pid = StartOnDisplay({PackSetup(), "-FORCECONNECTION"});
    std::string window;
    ASSERT_TRUE(WaitUntil([&] { return !(window = FindWindow(kMainClass)).empty(); }, 120.0))
        << ReadFile(TestTmp() + "/setup-output.txt");
    ASSERT_TRUE(WaitUntil([&] { return FindWindow("TWinAboutIniziale").empty(); }, 30.0));
    auto press = [&](const char* key) {
        Display.Run({"xdotool", "windowfocus", "--sync", window});
        Display.Run({"xdotool", "key", "--clearmodifiers", key});
    };
    // Enter: "Installa", the window's default button.
    press("Return");
    ASSERT_TRUE(WaitUntil([&] { return Log().find("; stlgEndSetup; ") != std::string::npos; }, 180.0)) << Log();
    ASSERT_TRUE(WaitUntil([&] {
        const QImage finished = Screenshot(window, "keyboard-finished");
        return finished.size() == QSize(830, 525) && finished.pixelColor(722, 459) == QColor(0x0C, 0x7F, 0x07);
    }, 30.0));
    // Escape does not end a finished job; Enter ("Fine") does.
    press("Escape");
    EXPECT_EQ(WaitForExit(pid, 2.0), -1) << "still open after Escape";
    press("Return");
    EXPECT_EQ(WaitForExit(pid, 60.0), 0) << ReadFile(TestTmp() + "/setup-output.txt");
    EXPECT_TRUE(fs::exists(TestRoot() + "/opt/Orvo/Calc/readme.txt"));
}

TEST_F(WindowE2E, ASecondStartRaisesTheFirstWindowAndEnds)
{
    const std::string setup = PackSetup();
    const pid_t first = StartOnDisplay({setup, "-FORCECONNECTION"});
    std::string window;
    ASSERT_TRUE(WaitUntil([&] { return !(window = FindWindow(kMainClass)).empty(); }, 120.0));
    // Another setup's window opens above it.
    const std::string otherId = "9D8C7B6A-5F4E-4D3C-8B2A-190817263544";
    const pid_t other = StartOnDisplay({PackSetup(otherId, "other-setup"), "-FORCECONNECTION"});
    std::string otherWindow;
    ASSERT_TRUE(WaitUntil([&] { return !(otherWindow = FindWindow("TWinMainStoreOrvoStore" + otherId)).empty(); }, 120.0));
    // The windows from the bottom of the stack to its top.
    auto stack = [&] {
        return Display.Run({"xdotool", "search", "--onlyvisible", "--class", "^TWinMainStoreOrvoStore"});
    };
    ASSERT_TRUE(WaitUntil([&] { return stack() == window + "\n" + otherWindow + "\n"; }, 10.0)) << stack();

    const pid_t second = StartOnDisplay({setup, "-FORCECONNECTION"});
    // It did nothing itself: it says so with its exit code.
    EXPECT_EQ(WaitForExit(second, 60.0), SetupExitAlreadyRunning);
    EXPECT_TRUE(WaitUntil([&] { return stack() == otherWindow + "\n" + window + "\n"; }, 10.0))
        << "the first window did not come to the top: " << stack();
    // The close buttons end both, before any start.
    Click(window, 812, 16);
    Click(otherWindow, 812, 16);
    EXPECT_GE(WaitForExit(first, 60.0), 0);
    EXPECT_GE(WaitForExit(other, 60.0), 0);
}

TEST_F(WindowE2E, ASetupOfTheSystemsLanguageOnAGermanDesktopSpeaksGerman)
{
    const std::string setup = PackSetup(kSetupId, "calc-setup", "XX");
    const pid_t pid = StartOnDisplay({setup, "-FORCECONNECTION"}, {"LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES="});
    ASSERT_GT(pid, 0);
    std::string window;
    ASSERT_TRUE(WaitUntil([&] { return !(window = FindWindow(kMainClass)).empty(); }, 120.0))
        << ReadFile(TestTmp() + "/setup-output.txt");
    ASSERT_TRUE(WaitUntil([&] { return FindWindow("TWinAboutIniziale").empty(); }, 30.0));
    ExpectPainted(Screenshot(window, "main-ready-german"), "ready");
    EXPECT_NE(Log().find("; stlgInitLg; "), std::string::npos);

    // The proxy dialog from the options menu ("Impostazioni proxy ...", the third item) carries
    // its German title.
    Click(window, 16, 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Display.Run({"xdotool", "key", "Down", "Down", "Down", "Return"});
    std::string dialog;
    ASSERT_TRUE(WaitUntil([&] {
        const std::string out = Display.Run({"xdotool", "search", "--onlyvisible", "--name", "^HTTP-Proxyserver-Einstellungen$"});
        dialog = out.substr(0, out.find('\n'));
        return !dialog.empty();
    }, 20.0)) << "the German proxy dialog opens";
    Screenshot(dialog, "proxy-dialog-german");
    Click(dialog, 310, 252); // "Abbrechen"
    ASSERT_TRUE(WaitUntil([&] {
        return Display.Run({"xdotool", "search", "--onlyvisible", "--name", "^HTTP-Proxyserver-Einstellungen$"}).empty();
    }, 10.0));
    Click(window, 812, 16);
    EXPECT_GE(WaitForExit(pid, 60.0), 0);
}

TEST_F(WindowE2E, AUserWithoutTheRightsIsSentToPkexecWithADisplayAndToSudoWithout)
{
    const std::string setup = PackSetup();
    // A recording program named pkexec, first on PATH: polkit itself needs a system bus.
    const std::string bin = TestDir() + "/bin";
    fs::create_directories(bin);
    WriteFile(bin + "/pkexec", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + TestTmp() +
                                   "/pkexec-args\"\nexit 0\n");
    fs::permissions(bin + "/pkexec", fs::perms::owner_all);
    // The system locations cannot be written: a read-only root, and no powers that override it.
    ASSERT_EQ(chmod(TestRoot().c_str(), 0555), 0);
    const std::vector<std::string> withoutPowers = {
        "setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner,-linux_immutable"};
    auto command = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = getuid() == 0 ? withoutPowers : std::vector<std::string>{};
        argv.push_back(setup);
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    };

    const pid_t withDisplay = StartOnDisplay(command({"-UPDATE", "-FORCECONNECTION"}),
                                             {"PATH=" + bin + ":" + Platform::EnvironmentValue("PATH")});
    const int code = WaitForExit(withDisplay, 120.0);
    chmod(TestRoot().c_str(), 0755);
    ASSERT_EQ(code, 0) << ReadFile(TestTmp() + "/setup-output.txt");
    ASSERT_TRUE(fs::exists(TestTmp() + "/pkexec-args")) << ReadFile(TestTmp() + "/setup-output.txt");
    std::vector<std::string> args;
    std::istringstream lines(ReadFile(TestTmp() + "/pkexec-args"));
    for (std::string line; std::getline(lines, line);)
        args.push_back(line);
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(args[0], "/usr/bin/env");
    EXPECT_NE(std::find(args.begin(), args.end(), "DISPLAY=" + Display.Name()), args.end());
    EXPECT_EQ(std::vector<std::string>(args.end() - 3, args.end()),
              (std::vector<std::string>{setup, "-UPDATE", "-FORCECONNECTION"}));

    // Without a display: the console says how to run it with sudo, and the program ends with 1.
    ASSERT_EQ(chmod(TestRoot().c_str(), 0555), 0);
    Platform::TSpawnOptions options;
    options.CaptureOutput = true;
    options.ExtraEnvironment = {"PATH=" + bin + ":" + Platform::EnvironmentValue("PATH")};
    TScopedEnv noDisplay("DISPLAY", std::nullopt);
    TScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
    const auto console = Platform::Spawn(command({"-FORCECONNECTION"}), options);
    chmod(TestRoot().c_str(), 0755);
    EXPECT_EQ(console.ExitCode, 1) << console.Output;
    EXPECT_NE(console.Output.find("sudo " + setup + " -FORCECONNECTION"), std::string::npos) << console.Output;
    EXPECT_NE(console.Output.find("PRIVILEGI DI AMMINISTRATORE"), std::string::npos) << console.Output;
}

} // namespace
