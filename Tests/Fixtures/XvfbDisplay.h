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
    // Starts the server (1024 x 768, 24 bits); Started() tells whether it runs.
    TXvfbDisplay();
    ~TXvfbDisplay() { FServer.Stop(); }
    bool Started() const { return !FName.empty(); }
    // ":N"
    const std::string& Name() const { return FName; }
    // Runs a tool (xdotool, import) on this display; its output, or "" when it failed.
    std::string Run(const std::vector<std::string>& argv, int* exitCode = nullptr) const;

private:
    TServerProcess FServer;
    std::string FName;
};

} // namespace OrvoTest
