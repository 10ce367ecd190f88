// The windows in every language, at the scale factors 1 and 2, on a 1280 x 800 and a 2560 x 1600
// screen (private X servers): the splash and the main window are photographed (kept under
// Testing/Screenshots of the build folder, to be looked at), the main window lies inside the
// screen whatever the scale, and each run ends through the window's own keyboard rule. Also: the
// splash is one window, painted when first seen, that stays until the main window is there.
#include "Platform/Process.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/HttpServers.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SetupDescriptorJson.h"
#include "Fixtures/TestEnvironment.h"
#include "Fixtures/XvfbDisplay.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <sys/wait.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

const std::string kSetupId = "7B8C9D0E-1F2A-4B3C-9D4E-5F6071829304";
const std::string kMainClass = "TWinMainStoreOrvoStore" + kSetupId;

struct TGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

TGeometry GeometryOf(const TXvfbDisplay& display, const std::string& window)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(display.Run({"xdotool", "getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    auto number = [&](const char* key) { return values[key].empty() ? -1 : std::stoi(values[key]); };
    return {number("X"), number("Y"), number("WIDTH"), number("HEIGHT")};
}

int WaitForExit(pid_t pid, double seconds)
{
    int status = 0;
    pid_t done = 0;
    WaitUntil([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, seconds);
    if (done != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string PackSetup(const std::string& language)
{
    TDescriptorApp master;
    master.SetupId = kSetupId;
    master.Release = 40400;
    master.Name = "Calc";
    master.SvnUrl = "http://127.0.0.1:1/svn/calc";
    master.Revision = 1;
    master.User = "orvo";
    master.Password = "secret-pw";
    master.LanguageExt = language;
    master.ControlPanelUninstall = true;
    return PackSetupProgram(SetupDescriptorJson(master, {}), TestDir() + "/setup-" + language + "/", "calc-setup");
}

TEST(ScreenshotsE2E, EveryLanguageAtBothScalesFitsTheScreenAndIsPhotographed)
{
    TScopedEnv runtime{"XDG_RUNTIME_DIR", TestTmp()};
    TScopedEnv frontend{"ORVOSTORE_FRONTEND", std::nullopt};
    TScopedEnv platform{"QT_QPA_PLATFORM", std::nullopt};
    const std::string folder = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/languages/";
    fs::create_directories(folder);
    const char* languages[] = {"IT", "EN", "DE", "FR", "ES", "PTB"};
    std::map<std::string, std::string> setups;
    // A download server that answers at once with a description of another release: each start
    // spends one request on it instead of three refused attempts with their pauses.
    TFaultHttpServer server(TestTmp() + "/www");
    for (const char* language : languages) {
        setups[language] = PackSetup(language);
        WriteFile(TestTmp() + "/www/OrvoStore/Info/Calc/3/PRO_Win64_" + language + "/40400.info", "<other/>\n");
    }
    server.Start();
    TScopedEnv downloadBase{"ORVOSTORE_DOWNLOAD_BASE", server.BaseUrl()};

    for (const auto& [screen, width, height] : {std::tuple{"1280x800", 1280, 800}, std::tuple{"2560x1600", 2560, 1600}}) {
        TXvfbDisplay display(screen);
        ASSERT_TRUE(display.Started()) << "Xvfb did not start";
        for (const char* scale : {"1", "2"})
            for (const char* language : languages) {
                const std::string name = std::string(language) + "-" + screen + "-x" + scale;
                SCOPED_TRACE(name);
                TChildGuard guard;
                Platform::TSpawnOptions options;
                options.Wait = false;
                options.Reap = false;
                options.OutputFile = TestTmp() + "/setup-output.txt";
                options.ExtraEnvironment = {"DISPLAY=" + display.Name(), std::string("QT_SCALE_FACTOR=") + scale};
                const auto started = Platform::Spawn({setups[language], "-FORCECONNECTION"}, options);
                ASSERT_TRUE(started.Started);
                guard.Add(started.Pid);

                std::string splash, window;
                ASSERT_TRUE(WaitUntil([&] {
                    if (splash.empty() && !(splash = display.FindWindow("TWinAboutIniziale")).empty())
                        display.Photograph(splash, folder + "splash-" + name + ".png");
                    return !(window = display.FindWindow(kMainClass)).empty();
                }, 60.0)) << ReadFile(TestTmp() + "/setup-output.txt");
                ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("TWinAboutIniziale").empty(); }, 10.0));

                // Inside the screen, whatever the scale: every control can be reached.
                const TGeometry g = GeometryOf(display, window);
                EXPECT_GE(g.X, 0);
                EXPECT_GE(g.Y, 0);
                EXPECT_LE(g.X + g.Width, width) << g.Width;
                EXPECT_LE(g.Y + g.Height, height) << g.Height;
                const std::string file = folder + "main-ready-" + name + ".png";
                ASSERT_TRUE(display.Photograph(window, file));
                EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());

                // Escape closes a window whose operation has not started.
                display.Run({"xdotool", "windowfocus", "--sync", window});
                display.Run({"xdotool", "key", "--clearmodifiers", "Escape"});
                EXPECT_GE(WaitForExit(started.Pid, 20.0), 0) << ReadFile(TestTmp() + "/setup-output.txt");
            }
    }
}

TEST(ScreenshotsE2E, OneSplashPaintedAtOnceStaysUntilTheMainWindowIsThere)
{
    TScopedEnv runtime{"XDG_RUNTIME_DIR", TestTmp()};
    TScopedEnv frontend{"ORVOSTORE_FRONTEND", std::nullopt};
    TScopedEnv platform{"QT_QPA_PLATFORM", std::nullopt};
    TXvfbDisplay display;
    ASSERT_TRUE(display.Started()) << "Xvfb did not start";
    const std::string setup = PackSetup("IT");
    TChildGuard guard;
    Platform::TSpawnOptions options;
    options.Wait = false;
    options.Reap = false;
    options.OutputFile = TestTmp() + "/setup-output.txt";
    options.ExtraEnvironment = {"DISPLAY=" + display.Name()};
    const auto started = Platform::Spawn({setup, "-FORCECONNECTION"}, options);
    ASSERT_TRUE(started.Started);
    guard.Add(started.Pid);

    // Every splash window seen, and whether a moment came with neither window on the screen
    // after the first splash.
    std::set<std::string> splashes;
    bool gap = false;
    QImage first;
    std::string window;
    ASSERT_TRUE(WaitUntil([&] {
        const std::string splash = display.FindWindow("TWinAboutIniziale");
        window = display.FindWindow(kMainClass);
        if (!splash.empty() && splashes.insert(splash).second && splashes.size() == 1) {
            const std::string file = TestTmp() + "/first-splash.png";
            if (display.Photograph(splash, file))
                first = QImage(QString::fromStdString(file));
        }
        gap = gap || (!splashes.empty() && splash.empty() && window.empty());
        return !window.empty();
    }, 60.0)) << ReadFile(TestTmp() + "/setup-output.txt");
    EXPECT_EQ(splashes.size(), 1u) << "one splash for the whole start";
    EXPECT_FALSE(gap) << "a moment without the splash and without the main window";
    // Painted when first seen: the yellow bands and the grey form, no blank or black window.
    ASSERT_EQ(first.size(), QSize(400, 134));
    EXPECT_EQ(first.pixelColor(390, 20), QColor(0xFF, 0xDD, 0x00));
    EXPECT_EQ(first.pixelColor(200, 120), QColor(0xFF, 0xDD, 0x00));
    EXPECT_EQ(first.pixelColor(200, 100), QColor(0xE8, 0xE8, 0xE8));

    display.Run({"xdotool", "windowfocus", "--sync", window});
    display.Run({"xdotool", "key", "--clearmodifiers", "Escape"});
    EXPECT_GE(WaitForExit(started.Pid, 20.0), 0);
}

} // namespace
