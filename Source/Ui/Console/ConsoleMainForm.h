#pragma once
// The console front end's main form (a terminal, ssh, a script: no display). It shows the master
// application's name, version, language and folder, asks before starting (a line on standard
// input; the end of the input is "no") unless -SILENTMODE is given, runs the operation of the
// command line through the application manager and shows one progress line, then the result.
// SIGINT and SIGTERM act as "Sospendi": the running job ends suspended and keeps its state for
// the next start. Exit codes: SetupExitSuccess, SetupExitError, SetupExitSuspended.
//
// Threading contract: Run on the program's main thread, which becomes the dispatcher's main
// thread; it must be called before any other thread is started (the signals are received on a
// thread of their own and handed to the main thread with Queue). The manager's update callback
// and every other method run on the main thread.
#include "Apps/AppManager.h"
#include "Startup/SetupOperation.h"
#include "Ui/Console/ConsoleMainThread.h"
#include "Ui/Console/ConsoleProgress.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace OrvoStore {

class TConsoleMainForm : public IAppManagerUi {
public:
    explicit TConsoleMainForm(std::FILE* AOut = stdout, int AInputFd = 0);
    // AOnSignalsBlocked runs once the signals are taken over, before anything else: threads the
    // caller starts there inherit the blocked signals.
    int Run(const std::function<void()>& AOnSignalsBlocked = nullptr);

private:
    // IAppManagerUi
    bool ShowProxyDialog(TAppManager& AManager, TConfigProxy& AConfigProxy, int ACodError) override;
    void Terminate() override;

    void ShowAppInfo();
    bool AskToStart();
    void OnSignal(int ASignal);
    void ManagerUpdate();
    void PrintProgress(bool AForce);
    void EndProgressLine();
    void PrintResult(int ACode);

    std::FILE* const FOut;
    const int FInputFd;
    const bool FIsTerminal;
    std::shared_ptr<TConsoleMainThread> FDispatcher;
    std::unique_ptr<TAppManager> FManager;
    bool FStarted = false;   // the operation was started: updates are shown and end the loop
    bool FEnding = false;    // the loop was told to end
    bool FTerminated = false;
    std::string FLastLine;   // the last progress line written
    std::string FLastKey;    // step, state and percentage shown on the last line (non-terminal output)
    bool FLineOpen = false;  // a terminal progress line waits for its line break
};

} // namespace OrvoStore
