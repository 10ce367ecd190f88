#pragma once
// The start-up's front end on a terminal (no display, ssh, scripts): prints the master
// application's name, version, language and install folder, keeps the setup reachable for a
// second start, and ends when standard input ends (at once with -SILENTMODE). The first process
// waits for its temporary copy. Main thread only.
#include "Startup/SingleInstance.h"
#include "Startup/StartupUi.h"

#include <atomic>
#include <cstdio>

namespace OrvoStore {

class TConsoleStartupUi : public IStartupUi {
public:
    explicit TConsoleStartupUi(std::FILE* out = stdout) : FOut(out) {}
    void SetLanguage(const std::string& code) override { FLanguage = code; }
    bool WaitsForTempCopy() const override { return true; }
    int RunMainForm() override;

private:
    // Waits for a line or the end of standard input.
    void WaitForUser();

    std::FILE* FOut;
    std::string FLanguage;
    TSingleInstanceListener FListener;
    std::atomic<int> FBroughtForward{0};
};

} // namespace OrvoStore
