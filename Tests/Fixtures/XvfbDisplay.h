#pragma once
// A private X server (Xvfb) on a display number nobody uses, for runs of the windows driven
// with xdotool and photographed with ImageMagick's import. The server ends with the object.
// Used on the test's main thread.
#include "Fixtures/ServerProcess.h"

#include <string>
#include <vector>

namespace OrvoTest {

class TXvfbDisplay {
public:
    // Starts the server with one screen of that size ("1024x768", 24 bits); Started() tells
    // whether it runs.
    explicit TXvfbDisplay(const std::string& AScreenSize = "1024x768");
    ~TXvfbDisplay() { FServer.Stop(); }
    bool Started() const { return !FName.empty(); }
    // ":N"
    const std::string& Name() const { return FName; }
    // Runs a tool (xdotool, import) on this display; its output, or "" when it failed.
    std::string Run(const std::vector<std::string>& argv, int* exitCode = nullptr) const;

    // The first visible window whose class is exactly className; "" when there is none.
    std::string FindWindow(const std::string& className) const;
    // Writes a PNG of the window as it is on the screen into file: the part of the root window at
    // the window's place (photographing the window itself waits forever when it goes away
    // meanwhile). False when the window has no geometry or import failed.
    bool Photograph(const std::string& window, const std::string& file) const;
    // A left click at (x, y) of the window.
    void Click(const std::string& window, int x, int y) const;

private:
    TServerProcess FServer;
    std::string FName;
};

} // namespace OrvoTest
