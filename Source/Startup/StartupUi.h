#pragma once
// What the start-up asks of the front end: the splash, the language switch and the main form.
// The windowed front end and the console front end implement it. Main thread only.
#include <functional>
#include <string>

namespace OrvoStore {

class IStartupUi {
public:
    virtual ~IStartupUi() = default;
    virtual void ShowSplash() {}
    virtual void ShowSplashInfo() {}
    virtual void HideSplash() {}
    // A network step of the start-up has had no answer for a while: AText (translated) says
    // what it waits for. AOnStop asks to stop it; the front end calls it on the main thread
    // when the user says so. HideNetworkWait follows when the step has ended either way.
    virtual void ShowNetworkWait(const std::string& /*text*/, std::function<void()> /*onStop*/) {}
    virtual void HideNetworkWait() {}
    // Switches the interface texts to a language code ("IT", "EN", "FR", "DE", "ES", "PTB"; any
    // other gets English). Called once the descriptor is read, before any other text is shown.
    virtual void SetLanguage(const std::string& /*code*/) {}
    // True when the first process waits for its temporary copy and ends with its exit code
    // (a terminal or a script then sees one program from start to end).
    virtual bool WaitsForTempCopy() const = 0;
    // Creates the main form, hides the splash, runs until the form closes and answers the
    // process's exit code.
    virtual int RunMainForm() = 0;
    // This user cannot write the system locations. The front end may start the program again
    // with the rights, with the same parameters, and answer the exit code to end with; -1 when
    // it did not (the start-up then shows the refusal and ends).
    virtual int RunElevated() { return -1; }

    // A start that ends before any main form (another start of the setup runs, the temporary
    // copy died): why. The console prints it; a window front end has brought the running
    // window forward and needs nothing more.
    virtual void ShowEndOfStart(const std::string& /*text*/) {}
};

} // namespace OrvoStore
