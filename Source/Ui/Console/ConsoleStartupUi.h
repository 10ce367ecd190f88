#pragma once
// The start-up's front end on a terminal (no display, ssh, scripts): runs the console main form
// (TConsoleMainForm) and keeps the setup reachable for a second start meanwhile. The first
// process waits for its temporary copy. Main thread only.
#include "Startup/SingleInstance.h"
#include "Startup/StartupUi.h"

#include <atomic>
#include <cstdio>

namespace OrvoStore {

class TConsoleStartupUi : public IStartupUi {
public:
    // Installs the console's own texts (Ui/Console/ConsoleTexts.h).
    explicit TConsoleStartupUi(std::FILE* out = stdout);
    // Loads the texts of the language (Ui/Texts).
    void SetLanguage(const std::string& code) override;
    bool WaitsForTempCopy() const override { return true; }
    int RunMainForm() override;
    // Prints how to start the program with the rights (sudo); the start-up then ends.
    int RunElevated() override;

    // One line: what the start-up waits for, and that Ctrl+C stops it (the start-up catches
    // the signal itself while it waits).
    void ShowNetworkWait(const std::string& text, std::function<void()> onStop) override;

    void ShowEndOfStart(const std::string& text) override
    {
        std::fprintf(FOut, "%s\n", text.c_str());
        std::fflush(FOut);
    }

private:
    std::FILE* FOut;
    std::string FLanguage;
    TSingleInstanceListener FListener;
};

} // namespace OrvoStore
