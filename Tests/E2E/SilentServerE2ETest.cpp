// A download server that accepts the connection and never answers: the start-up says within
// seconds what it waits for and lets the user stop it, on the console (Ctrl+C) and in the splash
// (its stop button), in the process the user started and in its temporary copy. The server is
// the fault-injecting HTTP server of the fixtures (path mode hang-after/).
#include "Platform/Process.h"
#include "Startup/StartupSequence.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/HttpServers.h"
#include "Fixtures/RunTool.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SetupDescriptorJson.h"
#include "Fixtures/TestEnvironment.h"
#include "Fixtures/XvfbDisplay.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/wait.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

const std::string kSetupId = "6A7B8C9D-0E1F-4A2B-8C3D-4E5F60718293";
// What the start-up waits for, as the user reads it.
const std::string kWaitLine = "In attesa di risposta dal server ";
const std::string kStoppedLine = "Il setup è stato interrotto prima di iniziare";

class SilentServerE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(TestTmp() + "/www");
        Server.Start();
    }
    std::string PackSetup()
    {
        TDescriptorApp master;
        master.SetupId = kSetupId;
        master.Release = 40300;
        master.Name = "Calc";
        // Never reached: the start-up is stopped before any repository is asked.
        master.SvnUrl = "http://127.0.0.1:1/svn/calc";
        master.Revision = 1;
        master.User = "orvo";
        master.Password = "secret-pw";
        return PackSetupProgram(SetupDescriptorJson(master, {}), TestDir() + "/setup/", "calc-setup");
    }
    // The download base: every request of the package description hangs, or only those after
    // the first `answered` ones (which find no file: the first process fails them at once).
    std::string SilentBase(int answered) const
    {
        return Server.BaseUrl() + "/hang-after/" + std::to_string(answered) + "/600000";
    }
    pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    {
        Platform::TSpawnOptions options;
        options.Wait = false;
        options.Reap = false;
        options.OutputFile = OutputFile();
        options.ExtraEnvironment = environment;
        const auto started = Platform::Spawn(argv, options);
        return started.Started ? Guard.Add(started.Pid) : -1;
    }
    std::string OutputFile() const { return TestTmp() + "/setup-output.txt"; }
    std::string Output() const { return fs::exists(OutputFile()) ? ReadFile(OutputFile()) : std::string(); }
    std::string StartMarker() const { return TestTmp() + "/~OrvoStoreSetup/Resource/calc-setup" + kSetupId; }
    // The child's exit code, or -1 when it still runs after `seconds`.
    static int WaitForExit(pid_t pid, double seconds)
    {
        int status = 0;
        pid_t done = 0;
        WaitUntil([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, seconds);
        if (done != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Did the fixture server see a request for the package description?
    bool DescriptionAsked() const
    {
        for (const auto& request : Server.Requests())
            if (request.Path.find("/OrvoStore/Info/") != std::string::npos)
                return true;
        return false;
    }

    TFaultHttpServer Server{TestTmp() + "/www"};
    TChildGuard Guard;
};

struct TConsoleCase {
    const char* Name;
    int AnsweredBeforeSilence; // 0: the first process waits; 1: its one request is answered that
                               // there is no description, and the copy waits
};

void PrintTo(const TConsoleCase& c, std::ostream* out) { *out << c.Name; }

class SilentServerConsole : public SilentServerE2E, public ::testing::WithParamInterface<TConsoleCase> {};

TEST_P(SilentServerConsole, TheConsoleNamesTheServerWithinSecondsAndCtrlCEndsTheStartCleanly)
{
    const std::string setup = PackSetup();
    TScopedEnv noDisplay("DISPLAY", std::nullopt);
    TScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
    const pid_t pid = Start({setup, "-FORCECONNECTION"},
                            {"ORVOSTORE_FRONTEND=console", "ORVOSTORE_DOWNLOAD_BASE=" + SilentBase(GetParam().AnsweredBeforeSilence)});
    ASSERT_GT(pid, 0);
    // The first visible line names what it waits for, well before an attempt could time out.
    ASSERT_TRUE(WaitUntil([&] { return Output().find(kWaitLine) != std::string::npos; }, 15.0)) << Output();
    EXPECT_NE(Output().find(kWaitLine + SilentBase(GetParam().AnsweredBeforeSilence)), std::string::npos) << Output();
    EXPECT_NE(Output().find("Ctrl+C"), std::string::npos) << Output();
    EXPECT_TRUE(DescriptionAsked());

    // Ctrl+C reaches the process the user started; it ends the start within seconds, clean.
    kill(pid, SIGINT);
    EXPECT_EQ(WaitForExit(pid, 10.0), SetupExitError) << Output();
    EXPECT_NE(Output().find(kStoppedLine), std::string::npos) << Output();
    EXPECT_FALSE(fs::exists(StartMarker())) << "a stopped start leaves its marker";
    // Nothing of the setup keeps running: neither the program started nor its copy.
    const std::string running = "^(" + setup + "|" + TestTmp() + "/~OrvoStoreSetup/Resource/[^ ]*/calc-setup)( |$)";
    EXPECT_EQ(RunTool({"pgrep", "-f", running}).Output, "");
}

INSTANTIATE_TEST_SUITE_P(Processes, SilentServerConsole,
                         ::testing::Values(TConsoleCase{"FirstProcess", 0}, TConsoleCase{"TemporaryCopy", 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

class SilentServerWindow : public SilentServerE2E {
protected:
    void SetUp() override
    {
        SilentServerE2E::SetUp();
        ASSERT_TRUE(Display.Started()) << "Xvfb did not start";
    }
    std::string FindWindow(const std::string& className)
    {
        const std::string out = Display.Run({"xdotool", "search", "--onlyvisible", "--class", "^" + className + "$"});
        return out.substr(0, out.find('\n'));
    }
    QImage Screenshot(const std::string& window, const std::string& name)
    {
        const std::string folder = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/";
        fs::create_directories(folder);
        const std::string file = folder + name + ".png";
        fs::remove(file);
        return Display.Photograph(window, file) ? QImage(QString::fromStdString(file)) : QImage();
    }

    TXvfbDisplay Display;
    TScopedEnv Runtime{"XDG_RUNTIME_DIR", TestTmp()};
    TScopedEnv Frontend{"ORVOSTORE_FRONTEND", std::nullopt};
    TScopedEnv QtPlatform{"QT_QPA_PLATFORM", std::nullopt};
};

TEST_F(SilentServerWindow, TheSplashNamesTheServerWithinSecondsAndItsStopButtonEndsTheStart)
{
    const std::string setup = PackSetup();
    const pid_t pid = Start({setup, "-FORCECONNECTION"},
                            {"DISPLAY=" + Display.Name(), "ORVOSTORE_DOWNLOAD_BASE=" + SilentBase(0)});
    ASSERT_GT(pid, 0);
    // The stop button (grey, right of the waiting line) shows on the splash.
    const QColor buttonGrey(0x81, 0x81, 0x81);
    std::string splash;
    QImage shot;
    ASSERT_TRUE(WaitUntil([&] {
        if (splash.empty())
            splash = FindWindow("TWinAboutIniziale");
        if (splash.empty())
            return false;
        shot = Screenshot(splash, "splash-waiting");
        return shot.size() == QSize(400, 134) && shot.pixelColor(381, 101) == buttonGrey;
    }, 15.0)) << Output();
    EXPECT_TRUE(DescriptionAsked());
    // The splash still has its bands around the waiting line.
    EXPECT_EQ(shot.pixelColor(390, 20), QColor(0xFF, 0xDD, 0x00));
    EXPECT_EQ(shot.pixelColor(200, 120), QColor(0xFF, 0xDD, 0x00));

    Display.Click(splash, 340, 93);
    EXPECT_EQ(WaitForExit(pid, 10.0), SetupExitError) << Output();
    EXPECT_TRUE(FindWindow("TWinAboutIniziale").empty());
    EXPECT_FALSE(fs::exists(StartMarker()));
}

} // namespace
