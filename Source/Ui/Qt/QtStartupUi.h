#pragma once
// The start-up's windowed front end: the splash, the main window and its message loop, the
// answer to another start of the same setup (the window comes forward), and the restart with
// the administrator's rights through pkexec (polkit's password dialog).
//
// Threading contract: main thread only, with the QApplication and the Qt dispatcher installed.
#include "Startup/SingleInstance.h"
#include "Startup/StartupUi.h"

#include <string>
#include <vector>

namespace OrvoStore {

class TQtStartupUi : public IStartupUi {
public:
    void ShowSplash() override;
    void ShowSplashInfo() override;
    void HideSplash() override;
    // The splash names what the start-up waits for and offers a stop button.
    void ShowNetworkWait(const std::string& text, std::function<void()> onStop) override;
    void HideNetworkWait() override;
    // Loads the texts of the language (Ui/Texts).
    void SetLanguage(const std::string& code) override;
    // The first process waits for its copy, so a launcher or a script sees one program.
    bool WaitsForTempCopy() const override { return true; }
    int RunMainForm() override;
    int RunElevated() override;

private:
    std::string FLanguage;
    TSingleInstanceListener FListener;
};

// pkexec's argument vector that runs `program` with `parameters` as the administrator and keeps
// the display (and the redirected system root, when there is one) of this session.
std::vector<std::string> ElevationCommand(const std::string& program, const std::vector<std::string>& parameters);

} // namespace OrvoStore
