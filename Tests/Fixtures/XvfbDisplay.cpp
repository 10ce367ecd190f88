/*
 * Runs a private Xvfb server for the duration of a TXvfbDisplay and drives tools against it. The
 * constructor walks display numbers from a pid-derived start. It treats a number as ours only when
 * its socket exists and the lock file names our child's pid. Run spawns a tool with only DISPLAY
 * added to its environment. FindWindow, Photograph and Click are thin uses of Run with xdotool and
 * ImageMagick's import. FName stays empty when no server came up, and Started() reports that.
 */
#include "Fixtures/XvfbDisplay.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/TestEnvironment.h"
#include "Platform/Process.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <signal.h>

namespace fs = std::filesystem;

namespace OrvoTest {
namespace {

bool DisplayInUse(int number)
{
    // Either the socket or the lock file marks the number as taken, even if its server has died.
    return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           fs::exists("/tmp/.X" + std::to_string(number) + "-lock");
}

// The server's lock file names its process: the display is ours only when it names our child.
bool LockedBy(int number, pid_t pid)
{
    std::ifstream in("/tmp/.X" + std::to_string(number) + "-lock");
    long owner = 0;
    // The lock file holds the owner's pid as text; a missing or non-numeric file gives false.
    return in >> owner && owner == pid;
}

} // namespace

TXvfbDisplay::TXvfbDisplay(const std::string& AScreenSize)
{
    // Example: pid 1234 gives 1234 % 200 = 34, so the search starts at :74 and runs up to :399;
    // starts therefore fall between 40 and 239.
    for (int number = 40 + static_cast<int>(getpid() % 200); number < 400; ++number) {
        if (DisplayInUse(number))
            continue;
        const std::string name = ":" + std::to_string(number);
        try {
            FServer.Start({"Xvfb", name, "-screen", "0", AScreenSize + "x24", "-nolisten", "tcp", "-noreset"},
                          TestTmp() + "/xvfb.log");
        } catch (const std::exception&) {
            // Xvfb that cannot be started at all is not retried on other numbers; FName stays
            // empty.
            return;
        }
        // Returns early as soon as the server dies as well as when it is ready, so a lost race
        // does not wait the full 30.
        const bool ready = WaitUntil([&] {
            return !ProcessAlive(FServer.Pid()) ||
                   (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) && LockedBy(number, FServer.Pid()));
        }, 30.0);
        // "ready" alone is not enough, because the predicate is also true for a dead server.
        if (ready && ProcessAlive(FServer.Pid())) {
            FName = name;
            return;
        }
        FServer.Stop(); // another server took the number meanwhile: try the next one
    }
}

std::string TXvfbDisplay::Run(const std::vector<std::string>& argv, int* exitCode) const
{
    OrvoStore::Platform::TSpawnOptions options;
    options.CaptureOutput = true;
    options.ExtraEnvironment = {"DISPLAY=" + FName};
    const auto result = OrvoStore::Platform::Spawn(argv, options);
    if (exitCode)
        *exitCode = result.Started ? result.ExitCode : -1;
    // Any non-zero exit gives "", so callers that need to tell an empty success from a failure
    // pass exitCode.
    return result.Started && result.ExitCode == 0 ? result.Output : std::string();
}

std::string TXvfbDisplay::FindWindow(const std::string& className) const
{
    // ^ and $ anchor the class pattern to an exact match; of several window ids only the first
    // line is kept, and no output stays "".
    const std::string out = Run({"xdotool", "search", "--onlyvisible", "--class", "^" + className + "$"});
    return out.substr(0, out.find('\n'));
}

bool TXvfbDisplay::Photograph(const std::string& window, const std::string& file) const
{
    std::map<std::string, std::string> geometry;
    std::istringstream lines(Run({"xdotool", "getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            geometry[line.substr(0, eq)] = line.substr(eq + 1);
    if (geometry["WIDTH"].empty())
        return false;
    // From --shell lines such as WIDTH=300, HEIGHT=200, X=10, Y=20 this builds "300x200+10+20".
    const std::string crop = geometry["WIDTH"] + "x" + geometry["HEIGHT"] + "+" + geometry["X"] + "+" + geometry["Y"];
    std::error_code ec;
    // A stale file from earlier is removed first, so that it cannot pass the exists check below.
    fs::remove(file, ec);
    int code = -1;
    // timeout bounds import to 30 seconds; +repage drops the crop offset so the PNG starts at 0,0.
    Run({"timeout", "30", "import", "-silent", "-window", "root", "-crop", crop, "+repage", file}, &code);
    return code == 0 && fs::exists(file, ec);
}

void TXvfbDisplay::Click(const std::string& window, int x, int y) const
{
    // The move is relative to the window; the click in the next run lands wherever the pointer now
    // is.
    Run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    Run({"xdotool", "click", "1"});
}

} // namespace OrvoTest
