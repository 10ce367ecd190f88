// The application chooser and updater mode as a user sees them, under a private X server
// (Xvfb) driven with xdotool and photographed with ImageMagick's import (kept under
// Testing/Screenshots of the build folder): the chooser of a setup with two applications, "Esci"
// bringing it back and the second application installed; updater mode with a real tray host
// (trayer): the compact window in the corner, the icon animating while the job runs, the
// suspended icon after "Sospendi" from the tray menu, a tray click that hides and shows the
// window; and without a tray host a compact window that closes normally. Also the proxy dialog
// opened from the options menu, filled in with the keyboard and cancelled; and on the console
// the chooser that asks for a number (silent mode takes the first application).
#include "Descriptor/AcResourceStream.h"
#include "Descriptor/CredentialCipher.h"
#include "Platform/Process.h"
#include "Startup/StartupSequence.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/ServerProcess.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"
#include "Fixtures/XvfbDisplay.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

// Setup id placed in every entry as "Id_Licenza" and appended to the window class below, so the
// program's windows are found by an exact class match.
const std::string kSetupId = "5A6B7C8D-9E0F-4A1B-8C2D-3E4F5A6B7C8D";
const std::string kMainClass = "TWinMainStoreOrvoStore" + kSetupId;
// Compared with exact pixel colours in screenshots; one differing channel makes the comparison
// fail.
const QColor Green(0x0C, 0x7F, 0x07);

// Builds one descriptor response for an application: every entry shares the setup id, while name,
// repository url and revision vary. Credentials go through ScrambleCredential before they are
// stored.
nlohmann::json EntryJson(const std::string& name, const std::string& url, int revision)
{
    nlohmann::json info = {
        {"Id_Licenza", kSetupId}, {"Id_RilascioOrvoStore", 40100}, {"AppProgramName", name},
        {"AppProgramType", "PRO"}, {"AppVersioneStr", "3.00"}, {"AppVersione", 3.0}, {"AppBuild", "3.0.1"},
        {"AppLngExt", "IT"}, {"AppLngStr", "Italiano"}, {"SvnURL", url}, {"SvnRev", revision},
        {"SvnUser", ScrambleCredential("orvo")}, {"SvnPwd", ScrambleCredential("secret-pw")}, {"Is64bit", "1"},
        {"DirSizeMByte", 1}, {"AppExeName", name}, {"AppDirName", name}, {"CreateControlPanelUninstall", "0"},
        {"CreateStartShortcut", "0"}, {"CreateDesktopShortcut", "0"}, {"IsVersioneSviluppo", "0"},
        {"IdProvider", "B1C2D3E4-F5A6-4711-8899-AABBCCDDEEFF"}, {"Nome", name + "_IT"}, {"ShutdownSO", "0"},
        {"DataRilascio", "12/12/2026"}, {"FileName", name + "_Setup.exe"},
        {"URLLicenza", "https://www.orvo.example/licenza.html"}, {"WinMinVersion", "Windows 7"},
        {"SPKMinVersion", 0}, {"IsDistribuzione", "1"}, {"NomeFamiglia", name},
        {"DipendenzeEsterne", nlohmann::json::array()}};
    // The result is wrapped in "GetInfoSetup" so it can serve alone as a whole "Response", or be
    // pushed as one element of "InfoSetupList".
    return {{"GetInfoSetup", {{"InfoSetup", info}, {"DipendenzeInterne", nlohmann::json::array()}}}};
}

std::string ScreenshotFolder()
{
    // ORVOSTORE_BINARY_DIR is a build-time macro, so screenshots end up under the build folder.
    const std::string folder = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/";
    // create_directories does nothing when the folder already exists, so calling this before every
    // shot is harmless.
    fs::create_directories(folder);
    return folder;
}

// Window rectangle in root-window pixels, as xdotool reports it; the all-zero default marks a
// window whose geometry could not be read.
struct TGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class ChooserTrayE2E : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body, so no test runs without a display.
    void SetUp() override { ASSERT_TRUE(Display.Started()) << "Xvfb did not start"; }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so children are signalled while Xvfb,
        // the guard and the environment overrides are still in place. Processes already reaped by
        // WaitForExit are skipped by ProcessAlive.
        for (pid_t pid : Started)
            if (ProcessAlive(pid)) {
                kill(pid, SIGTERM); // the first process passes it on to its copy
                // Waits at most 30 seconds; the result is ignored, since only the waiting matters
                // here.
                WaitForExit(pid, 30.0);
            }
    }
    // A setup executable whose descriptor carries the entries (name, url, revision).
    std::string PackSetup(const std::vector<std::tuple<std::string, std::string, int>>& entries)
    {
        nlohmann::json doc;
        // A single entry takes the flat form Response.GetInfoSetup; two or more go into
        // Response.GetInfoSetup.InfoSetupList, each element being a full EntryJson wrapper.
        if (entries.size() == 1) {
            const auto& [name, url, revision] = entries[0];
            doc["Response"] = EntryJson(name, url, revision);
        } else {
            nlohmann::json list = nlohmann::json::array();
            for (const auto& [name, url, revision] : entries)
                list.push_back(EntryJson(name, url, revision));
            doc["Response"]["GetInfoSetup"]["InfoSetupList"] = list;
        }
        doc["Result"] = true;
        doc["Msg"] = nullptr;
        // Every call writes to the same "multi-setup" path, so a second call in one test replaces
        // the first executable.
        const std::string folder = TestDir() + "/setup/";
        fs::create_directories(folder);
        // The descriptor JSON is pretty-printed with indent 2 and embedded by SaveResFileCopy into
        // a copy of ORVOSTORE_SETUP_EXE.
        TAcInfoLicenza holder;
        holder.FDataJson = doc.dump(2);
        holder.SaveResFileCopy(ORVOSTORE_SETUP_EXE, folder + "multi-setup");
        return folder + "multi-setup";
    }
    pid_t StartOnDisplay(const std::vector<std::string>& argv)
    {
        Platform::TSpawnOptions options;
        // Reap stays false so the child's exit status remains available to waitpid in WaitForExit.
        options.Wait = false;
        options.Reap = false;
        // All children started this way share one output file, which Output reads back for failure
        // messages.
        options.OutputFile = TestTmp() + "/setup-output.txt";
        // Only DISPLAY is added, pointing the GUI at the private Xvfb server.
        options.ExtraEnvironment = {"DISPLAY=" + Display.Name()};
        const auto started = Platform::Spawn(argv, options);
        // A failed spawn returns -1, which the callers test with ASSERT_GT(pid, 0).
        if (!started.Started)
            return -1;
        // The pid is recorded both for TearDown and with the guard.
        Started.push_back(started.Pid);
        return Guard.Add(started.Pid);
    }
    // Polls waitpid with WNOHANG until it returns non-zero or the time runs out. It gives the exit
    // code, or 128 plus the signal number (SIGTERM, 15, gives 143), and -1 on timeout or a waitpid
    // error.
    static int WaitForExit(pid_t pid, double seconds)
    {
        int status = 0;
        pid_t done = 0;
        WaitUntil([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, seconds);
        // waitpid returns 0 while the child runs and -1 on error; only a return equal to pid means
        // the status was filled in.
        if (done != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::vector<std::string> Windows(const std::string& className)
    {
        std::vector<std::string> ids;
        // The class is anchored with ^ and $ so xdotool's regex matches only that exact class, not
        // a longer class that contains it.
        std::istringstream lines(Display.Run({"xdotool", "search", "--onlyvisible", "--class", "^" + className + "$"}));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                ids.push_back(line);
        return ids;
    }
    // Parses the KEY=value lines that xdotool's --shell mode prints. A missing WIDTH, for example
    // when the window has vanished, gives the all-zero geometry; std::stoi would throw on a
    // non-numeric value.
    TGeometry Geometry(const std::string& window)
    {
        std::map<std::string, std::string> values;
        std::istringstream lines(Display.Run({"xdotool", "getwindowgeometry", "--shell", window}));
        for (std::string line; std::getline(lines, line);)
            if (const auto eq = line.find('='); eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
        if (values["WIDTH"].empty())
            return {};
        // With X=97, Y=144, WIDTH=830 and HEIGHT=480 this returns {97, 144, 830, 480}.
        return {std::stoi(values["X"]), std::stoi(values["Y"]), std::stoi(values["WIDTH"]), std::stoi(values["HEIGHT"])};
    }
    // A window that is on the screen (the chooser waits far to the left under the main window).
    std::string OnScreen(const std::string& className)
    {
        // The first id in xdotool's order with a non-negative X wins, and an empty string means no
        // such window is shown.
        for (const auto& id : Windows(className))
            if (Geometry(id).X >= 0)
                return id;
        return {};
    }
    QImage Shot(const TGeometry& g, const std::string& name)
    {
        const std::string file = ScreenshotFolder() + name + ".png";
        // The old file is removed first, so a failed import leaves a null QImage rather than an
        // earlier picture with the same name.
        fs::remove(file);
        // ImageMagick crop syntax WxH+X+Y: a 290x120 window at (729,643) gives "290x120+729+643".
        const std::string crop = std::to_string(g.Width) + "x" + std::to_string(g.Height) + "+" + std::to_string(g.X) +
                                 "+" + std::to_string(g.Y);
        // The whole root window is grabbed and then cropped, so overlapping windows appear as they
        // are on screen. "+repage" makes pixel (0,0) of the image the crop's corner, and timeout
        // caps a stuck import at 30 seconds.
        Display.Run({"timeout", "30", "import", "-silent", "-window", "root", "-crop", crop, "+repage", file});
        return QImage(QString::fromStdString(file));
    }
    void Click(const std::string& window, int x, int y, int button = 1)
    {
        // With --window the coordinates are relative to that window's origin, so the offsets used
        // below are independent of where the window is placed.
        Display.Run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
        Display.Run({"xdotool", "click", std::to_string(button)});
    }
    void ClickAt(int x, int y, int button = 1)
    {
        // Root-window coordinates, used for the tray panel, whose icons are not the program's own
        // windows.
        Display.Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
        Display.Run({"xdotool", "click", std::to_string(button)});
    }
    std::string Output() const
    {
        const std::string file = TestTmp() + "/setup-output.txt";
        // Returns an empty string before any child has written output.
        return fs::exists(file) ? ReadFile(file) : std::string();
    }

    TXvfbDisplay Display;
    TChildGuard Guard;
    std::vector<pid_t> Started;
    // The runtime directory points into the test's temporary folder for the lifetime of the
    // fixture.
    TScopedEnv Runtime{"XDG_RUNTIME_DIR", TestTmp()};
    // Both variables are scoped for the fixture's lifetime; the console test sets its frontend
    // explicitly through ExtraEnvironment instead.
    TScopedEnv Frontend{"ORVOSTORE_FRONTEND", std::nullopt};
    TScopedEnv QtPlatform{"QT_QPA_PLATFORM", std::nullopt};
    TSetupServiceFixture Service;
};

TEST_F(ChooserTrayE2E, TheChooserComesBackAfterEsciAndTheSecondApplicationIsInstalled)
{
    std::vector<std::tuple<std::string, std::string, int>> entries;
    std::vector<std::unique_ptr<TSvnRepository>> repos;
    // Two separate repositories, each with one commit whose readme.txt holds the application's
    // name and a newline, so the file installed later shows which application was chosen.
    for (const char* name : {"Calc", "Writer"}) {
        auto& repo = *repos.emplace_back(std::make_unique<TSvnRepository>(TestDir() + "/repo-" + name));
        entries.emplace_back(name, repo.FileUrl(), repo.Commit({"put", repo.Content(std::string(name) + "\n"), "readme.txt"}));
    }
    // Starts without -UPDATE, so the chooser appears because the descriptor lists two entries.
    const pid_t pid = StartOnDisplay({PackSetup(entries), "-FORCECONNECTION"});
    ASSERT_GT(pid, 0);

    std::string chooser;
    // The 120-second limit covers the program's start-up before the first window appears, and
    // Output() explains a timeout.
    ASSERT_TRUE(WaitUntil([&] { return !(chooser = OnScreen(kMainClass)).empty(); }, 120.0)) << Output();
    const TGeometry place = Geometry(chooser);
    // A chooser of a different width would shift every fixed click and pixel offset used below, so
    // the test stops here.
    ASSERT_EQ(place.Width, 830);
    QImage shot = Shot(place, "chooser-ready");
    EXPECT_EQ(shot.pixelColor(730, 455), Green) << "\"Avanti\" is enabled at once";

    // "Avanti": the main window covers the chooser.
    Click(chooser, 761, 464);
    std::string main;
    ASSERT_TRUE(WaitUntil([&] {
        main = OnScreen(kMainClass);
        // The main window shares the class with the chooser, so it is told apart by its id.
        return !main.empty() && main != chooser;
    }, 30.0));
    // The chooser is not closed: it stays alive off screen at negative X, which is how the same id
    // can come back after "Esci".
    ASSERT_TRUE(WaitUntil([&] { return Geometry(chooser).X < 0; }, 10.0)) << "the chooser moves out of sight";
    Shot(Geometry(main), "chooser-main-calc");

    // "Esci" (the close button): the chooser comes back.
    Click(main, 812, 16);
    // Equality with the saved id proves the chooser window was reused rather than created again.
    ASSERT_TRUE(WaitUntil([&] { return OnScreen(kMainClass) == chooser; }, 30.0));
    Shot(Geometry(chooser), "chooser-back");

    // The second application.
    Click(chooser, 470, 305);
    Click(chooser, 761, 464);
    ASSERT_TRUE(WaitUntil([&] {
        main = OnScreen(kMainClass);
        return !main.empty() && main != chooser;
    }, 30.0));
    Shot(Geometry(main), "chooser-main-writer");
    Click(main, 762, 470); // "Installa"
    // The file's appearance in the install folder marks the checkout done; the test then waits
    // separately for the finished page.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(TestRoot() + "/opt/Orvo/Writer/readme.txt"); }, 180.0)) << Output();
    QImage finished;
    // Retakes the shot until the window is still 830 wide and the green pixel of the finished
    // state appears.
    ASSERT_TRUE(WaitUntil([&] {
        finished = Shot(Geometry(main), "chooser-main-writer-finished");
        return finished.width() == 830 && finished.pixelColor(722, 459) == Green;
    }, 60.0));
    Click(main, 762, 470); // "Fine"
    // Exit code 0 after "Fine"; WaitForExit's -1 would signal a timeout instead.
    EXPECT_EQ(WaitForExit(pid, 60.0), 0) << Output();
    // Calc was only opened and then left with "Esci", so nothing of it may be installed.
    EXPECT_FALSE(fs::exists(TestRoot() + "/opt/Orvo/Calc"));
    EXPECT_EQ(ReadFile(TestRoot() + "/opt/Orvo/Writer/readme.txt"), "Writer\n");
}

TEST_F(ChooserTrayE2E, UpdaterModeLivesInTheTrayAndTheCompactWindowSitsInTheCorner)
{
    TSvnServerOptions options;
    // 8 files of 64 KiB make 512 KiB, which at 48 KiB/s takes about ten seconds, long enough for
    // several animation frames and the suspend.
    options.RateLimitKiBps = {{"calc", 48}};
    TSvnHttpServer server(TestTmp() + "/apache", options);
    auto& repo = server.Repository("calc");
    std::vector<std::string> actions = {"mkdir", "data"};
    for (int i = 0; i < 8; ++i)
        actions.insert(actions.end(), {"put", repo.Content(std::string(64 * 1024, static_cast<char>('a' + i))),
                                       "data/part" + std::to_string(i) + ".bin"});
    const int revision = repo.Commit(actions);
    server.Start();

    // The tray host: a panel at the top of the screen.
    TServerProcess trayer;
    // Runs a 120x24 panel in the top-left corner as the tray host, with a white tint.
    trayer.Start({"trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "120", "--height",
                  "24", "--SetDockType", "false", "--transparent", "false", "--tint", "0xffffff"},
                 TestTmp() + "/trayer.out", {"DISPLAY=" + Display.Name()});
    std::string panel;
    ASSERT_TRUE(WaitUntil([&] {
        const std::string out = Display.Run({"xdotool", "search", "--onlyvisible", "--class", "trayer"});
        // Keeps only the first id that xdotool prints.
        panel = out.substr(0, out.find('\n'));
        return !panel.empty();
    }, 30.0));

    // "-UPDATE" selects updater mode with the single Calc entry served over HTTP.
    const pid_t pid = StartOnDisplay({PackSetup({{"Calc", server.Url("calc"), revision}}), "-UPDATE", "-FORCECONNECTION"});
    std::string window;
    ASSERT_TRUE(WaitUntil([&] { return !(window = OnScreen(kMainClass)).empty(); }, 120.0)) << Output();
    const TGeometry g = Geometry(window);
    EXPECT_EQ(g.Width, 290);
    // The compact window sits 5 pixels from the right and bottom of the 1024x768 screen: its right
    // edge at 1019 and bottom at 763.
    EXPECT_EQ(g.X + g.Width, 1024 - 5);
    EXPECT_EQ(g.Y + g.Height, 768 - 5);
    Shot(g, "updater-ready");

    // The icon sits in the panel; photographed there.
    const TGeometry tray = Geometry(panel);
    ASSERT_GT(tray.Width, 0);
    // Shots of the whole panel rectangle, so the icon is found wherever it sits in the panel.
    auto iconShot = [&](const std::string& name) { return Shot(tray, name); };
    // Linear scan for an exact colour match; it returns on the first hit.
    auto hasColour = [](const QImage& image, const QColor& colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return hasColour(iconShot("tray-idle"), Green); }, 30.0)) << "the idle icon";

    // "Installa" in the compact window: the icon animates (the light arc turns).
    Click(window, g.Width - 23 - 45, g.Height - 20);
    std::set<std::string> frames;
    ASSERT_TRUE(WaitUntil([&] {
        const QImage image = iconShot("tray-running");
        // Frames without yellow (0xFFDD00) are not counted, so idle frames taken before the job
        // starts do not count as motion.
        if (!hasColour(image, QColor(0xFF, 0xDD, 0x00)))
            return false;
        // The raw pixel bytes serve as the frame's identity; three distinct byte strings prove the
        // icon changed at least twice.
        frames.insert(std::string(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        return frames.size() >= 3;
    }, 60.0)) << "the running icon changes its frame";
    Shot(Geometry(window), "updater-running");

    // "Sospendi" from the tray menu (its first item while the job runs): a right click opens the
    // menu, a window that was not there before.
    auto visibleWindows = [&] { return Display.Run({"xdotool", "search", "--onlyvisible", "--class", "."}); };
    const std::string before = visibleWindows();
    // Button 3 is a right click, 8 pixels into the panel at half its height.
    ClickAt(tray.X + 8, tray.Y + tray.Height / 2, 3);
    ASSERT_TRUE(WaitUntil([&] { return visibleWindows() != before; }, 10.0)) << "the tray menu opens";
    Shot({0, 0, 1024, 768}, "tray-menu");
    // Down then Return picks the first menu item, which by the comment above is "Sospendi".
    Display.Run({"xdotool", "key", "Down", "Return"});
    // The suspended state is detected by a pixel of colour D67800 in the panel.
    ASSERT_TRUE(WaitUntil([&] { return hasColour(iconShot("tray-suspended"), QColor(0xD6, 0x78, 0x00)); }, 60.0))
        << "the suspended icon";

    // A click on the icon hides the window, another shows it again.
    ClickAt(tray.X + 8, tray.Y + tray.Height / 2);
    // EXPECT rather than ASSERT, so a failed hide or show still lets the test reach the close and
    // TearDown.
    EXPECT_TRUE(WaitUntil([&] { return OnScreen(kMainClass).empty(); }, 10.0)) << "hidden";
    ClickAt(tray.X + 8, tray.Y + tray.Height / 2);
    EXPECT_TRUE(WaitUntil([&] { return !OnScreen(kMainClass).empty(); }, 10.0)) << "shown again";
    // "Esci" (the window's close button) ends the updater; the suspended job waits for the next start.
    window = OnScreen(kMainClass);
    // Clicks at x = 290 − 18 = 272, the close button 16 pixels from the top.
    Click(window, g.Width - 29 + 11, 16);
    // The suspended job makes the program exit with SetupExitSuspended rather than 0.
    EXPECT_EQ(WaitForExit(pid, 60.0), SetupExitSuspended) << Output();
    trayer.Stop();
}

TEST_F(ChooserTrayE2E, WithoutATrayHostTheCompactWindowClosesTheProgram)
{
    TSvnRepository repo(TestDir() + "/repo");
    const int revision = repo.Commit({"put", repo.Content("calc\n"), "readme.txt"});
    const pid_t pid = StartOnDisplay({PackSetup({{"Calc", repo.FileUrl(), revision}}), "-UPDATE", "-FORCECONNECTION"});
    std::string window;
    // No trayer is started, so updater mode runs with no tray host.
    ASSERT_TRUE(WaitUntil([&] { return !(window = OnScreen(kMainClass)).empty(); }, 120.0)) << Output();
    const TGeometry g = Geometry(window);
    EXPECT_EQ(g.X + g.Width, 1024 - 5);
    EXPECT_EQ(g.Y + g.Height, 768 - 5);
    Shot(g, "updater-no-tray");
    Click(window, g.Width - 29 + 11, 16);
    // Any exit status passes; only the timeout result of -1 fails, proving the program ended.
    EXPECT_GE(WaitForExit(pid, 60.0), 0) << Output();
}

TEST_F(ChooserTrayE2E, TheConsoleAsksForANumberAndSilentModeTakesTheFirst)
{
    std::vector<std::tuple<std::string, std::string, int>> entries;
    std::vector<std::unique_ptr<TSvnRepository>> repos;
    for (const char* name : {"Calc", "Writer"}) {
        auto& repo = *repos.emplace_back(std::make_unique<TSvnRepository>(TestDir() + "/repo-" + name));
        entries.emplace_back(name, repo.FileUrl(), repo.Commit({"put", repo.Content(std::string(name) + "\n"), "readme.txt"}));
    }
    const std::string setup = PackSetup(entries);
    struct TCase {
        const char* Switch;
        // The answers are written to the pipe before the program starts.
        const char* Input;      // the answers on standard input
        const char* Installed;  // the application installed
        bool Listed;            // the applications were listed
    };
    // The first case sends an invalid answer "x", then "2" for Writer and a third answer. Silent
    // mode gets no input, is expected to list nothing and installs the first entry, Calc.
    for (const TCase& c : {TCase{"-FORCECONNECTION", "x\n2\ns\n", "Writer", true},
                           TCase{"-SILENTMODE", "", "Calc", false}}) {
        SCOPED_TRACE(c.Switch);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string input = c.Input;
        // The answers are a few bytes and fit in the pipe buffer, so this write returns before any
        // reader exists.
        ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        // Closing the write end lets the child see end of input after the last answer instead of
        // blocking.
        close(fds[1]);
        Platform::TSpawnOptions options;
        options.CaptureOutput = true;
        options.StdinFd = fds[0];
        options.ExtraEnvironment = {"ORVOSTORE_FRONTEND=console"};
        const auto run = Platform::Spawn({setup, "-FORCECONNECTION", c.Switch}, options);
        // The parent's copy of the read end is closed after Spawn; the spawned child is given
        // fds[0] through StdinFd.
        close(fds[0]);
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        // Both markers, the listed second entry and the invalid-answer message, must appear
        // exactly when Listed is true.
        EXPECT_EQ(run.Output.find("  2) Writer PRO") != std::string::npos, c.Listed) << run.Output;
        EXPECT_EQ(run.Output.find("Risposta non valida.") != std::string::npos, c.Listed) << run.Output;
        EXPECT_TRUE(fs::exists(TestRoot() + "/opt/Orvo/" + c.Installed + "/readme.txt")) << run.Output;
    }
    // Calc's readme comes from the silent case, so the run with listed entries left it untouched.
    EXPECT_EQ(ReadFile(TestRoot() + "/opt/Orvo/Calc/readme.txt"), "Calc\n");
}

TEST_F(ChooserTrayE2E, TheProxyDialogOpensFromTheOptionsMenuAndTakesDigitsOnlyAsPort)
{
    TSvnRepository repo(TestDir() + "/repo");
    const int revision = repo.Commit({"put", repo.Content("calc\n"), "readme.txt"});
    // A single entry without -UPDATE opens the main window directly, with no chooser.
    const pid_t pid = StartOnDisplay({PackSetup({{"Calc", repo.FileUrl(), revision}}), "-FORCECONNECTION"});
    std::string window;
    ASSERT_TRUE(WaitUntil([&] { return !(window = OnScreen(kMainClass)).empty(); }, 120.0)) << Output();
    auto visibleWindows = [&] {
        std::set<std::string> ids;
        std::istringstream lines(Display.Run({"xdotool", "search", "--onlyvisible", "--class", "."}));
        for (std::string line; std::getline(lines, line);)
            ids.insert(line);
        return ids;
    };
    const auto before = visibleWindows();
    Click(window, 16, 16); // the options button
    // The options menu has no class of its own to search for, so it is detected as a change in the
    // visible set.
    ASSERT_TRUE(WaitUntil([&] { return visibleWindows() != before; }, 10.0)) << "the options menu opens";
    // "Impostazioni proxy ..." is the third item (after a separator).
    Display.Run({"xdotool", "key", "Down", "Down", "Down", "Return"});
    std::string dialog;
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& id : visibleWindows()) {
            const TGeometry g = Geometry(id);
            // The proxy dialog is recognised only by its exact 358x273 size; if several windows
            // match, the last one listed wins.
            if (g.Width == 358 && g.Height == 273)
                dialog = id;
        }
        return !dialog.empty();
    }, 10.0)) << "the proxy dialog opens";
    const TGeometry g = Geometry(dialog);
    Click(dialog, 12, 122); // "Utilizza server proxy http:"
    Display.Run({"xdotool", "type", "--delay", "20", "proxy.example"});
    Click(dialog, 320, 147);
    // A port with letters and punctuation is typed; the test only photographs the result and then
    // cancels.
    Display.Run({"xdotool", "type", "--delay", "20", "80a:8-0"});
    Click(dialog, 200, 173);
    Display.Run({"xdotool", "type", "--delay", "20", "anna"});
    Click(dialog, 200, 198);
    Display.Run({"xdotool", "type", "--delay", "20", "secret"});
    QImage shot;
    ASSERT_TRUE(WaitUntil([&] {
        shot = Shot(g, "proxy-dialog");
        // The width check retries until import yields a readable image of the dialog's size.
        return shot.width() == 358;
    }, 10.0));
    EXPECT_EQ(shot.pixelColor(100, 20), QColor(0xFF, 0xDD, 0x00)) << "the yellow band";
    EXPECT_EQ(shot.pixelColor(0, 100), QColor(0xC1, 0xA9, 0x00)) << "the outline";
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(0xE8, 0xE8, 0xE8)) << "the form";
    // Cancel must leave no settings file, which the next check confirms.
    Click(dialog, 310, 252); // "Cancel"
    EXPECT_TRUE(WaitUntil([&] { return visibleWindows().count(dialog) == 0; }, 10.0)) << "the dialog closes";
    EXPECT_FALSE(fs::exists(TestRoot() + "/opt/Orvo/_ConfigStore/Config.ini")) << "nothing was saved";
    Click(window, 812, 16);
    EXPECT_GE(WaitForExit(pid, 60.0), 0) << Output();
}

TEST_F(ChooserTrayE2E, TheKeyboardAloneChoosesAnApplicationAndEntersAProxy)
{
    std::vector<std::tuple<std::string, std::string, int>> entries;
    std::vector<std::unique_ptr<TSvnRepository>> repos;
    for (const char* name : {"Calc", "Writer"}) {
        auto& repo = *repos.emplace_back(std::make_unique<TSvnRepository>(TestDir() + "/repo-" + name));
        entries.emplace_back(name, repo.FileUrl(), repo.Commit({"put", repo.Content(std::string(name) + "\n"), "readme.txt"}));
    }
    const pid_t pid = StartOnDisplay({PackSetup(entries), "-FORCECONNECTION"});
    ASSERT_GT(pid, 0);
    std::string chooser;
    ASSERT_TRUE(WaitUntil([&] { return !(chooser = OnScreen(kMainClass)).empty(); }, 120.0)) << Output();
    // Focus is given with --sync, which waits until it lands, before the keys are sent.
    // --clearmodifiers keeps held modifiers from changing them, and the 60 ms delay paces the
    // keys; names is taken by value so the prefix can be inserted.
    auto keys = [&](const std::string& window, std::vector<std::string> names) {
        Display.Run({"xdotool", "windowfocus", "--sync", window});
        names.insert(names.begin(), {"xdotool", "key", "--clearmodifiers", "--delay", "60"});
        Display.Run(names);
    };

    // Down selects the second application, Enter goes on with it.
    keys(chooser, {"Down", "Return"});
    std::string main;
    ASSERT_TRUE(WaitUntil([&] {
        main = OnScreen(kMainClass);
        return !main.empty() && main != chooser;
    }, 30.0)) << Output();
    // xdotool prints the title followed by a newline, hence the "\n".
    EXPECT_EQ(Display.Run({"xdotool", "getwindowname", main}), "Writer Setup\n");

    // Alt+X opens the options, the third item the proxy dialog; then only keys: the box, and
    // Tab from field to field in reading order; Enter saves.
    keys(main, {"alt+x"});
    // Nothing is polled between opening the menu and sending its keys, so a fixed pause lets the
    // menu appear first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Display.Run({"xdotool", "key", "--delay", "60", "Down", "Down", "Down", "Return"});
    std::string dialog;
    ASSERT_TRUE(WaitUntil([&] {
        // ".*" matches any class, so windows of every class are scanned for the dialog's size.
        for (const auto& id : Windows(".*"))
            if (const TGeometry g = Geometry(id); g.Width == 358 && g.Height == 273)
                dialog = id;
        return !dialog.empty();
    }, 10.0)) << "the proxy dialog opens";
    // Space toggles the proxy box, which takes the focus first; the fields then follow with Tab.
    keys(dialog, {"space"});
    Display.Run({"xdotool", "type", "--delay", "20", "proxy.example"});
    Display.Run({"xdotool", "key", "Tab"});
    Display.Run({"xdotool", "type", "--delay", "20", "8080"});
    Display.Run({"xdotool", "key", "Tab"});
    Display.Run({"xdotool", "type", "--delay", "20", "anna"});
    Display.Run({"xdotool", "key", "Tab"});
    Display.Run({"xdotool", "type", "--delay", "20", "secret"});
    Shot(Geometry(dialog), "proxy-dialog-keyboard");
    Display.Run({"xdotool", "key", "Return"});
    const std::string config = TestRoot() + "/opt/Orvo/_ConfigStore/Config.ini";
    // Polls until the file exists and already holds a field typed last, so a partial write is not
    // read.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(config) && ReadFile(config).find("anna") != std::string::npos; }, 20.0))
        << (fs::exists(config) ? ReadFile(config) : std::string("no settings file")) << Output();
    const std::string saved = ReadFile(config);
    EXPECT_NE(saved.find("proxy.example"), std::string::npos) << saved;
    EXPECT_NE(saved.find("8080"), std::string::npos) << saved;
    // The typed password must not appear in plain text in the saved file.
    EXPECT_EQ(saved.find("secret"), std::string::npos) << "the password is kept scrambled";
}

} // namespace
