#pragma once
// What the start-up asks of the front end: the splash, the language switch and the main form.
// The windowed front end and the console front end implement it. Main thread only.
#include <string>

namespace OrvoStore {

class IStartupUi {
public:
    virtual ~IStartupUi() = default;
    virtual void ShowSplash() {}
    virtual void ShowSplashInfo() {}
    virtual void HideSplash() {}
    // Switches the interface texts to a language code ("IT", "EN", "FR", "DE", "ES", "PTB").
    virtual void SetLanguage(const std::string& /*code*/) {}
    // True when the first process waits for its temporary copy and ends with its exit code
    // (a terminal or a script then sees one program from start to end).
    virtual bool WaitsForTempCopy() const = 0;
    // Creates the main form, runs until it closes and answers the process's exit code.
    virtual int RunMainForm() = 0;
    // A start that ends before any main form (another start of the setup runs, the temporary
    // copy died): why. The console prints it; a window front end has brought the running
    // window forward and needs nothing more.
    virtual void ShowEndOfStart(const std::string& /*text*/) {}
};

} // namespace OrvoStore
