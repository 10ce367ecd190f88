/*
 * Runs the console front end's main form: it prints the master application's name, version,
 * language and install folder, then listens on the single-instance socket while it waits for a
 * line or the end of standard input. The listener's callback runs on another thread and only
 * increments an atomic counter. The wait loop polls that counter and prints a notice for each
 * change, so all output stays on the main thread.
 */
#include "Startup/ConsoleStartupUi.h"

#include "Descriptor/AppInfo.h"
#include "Startup/StartupContext.h"
#include "Startup/StartupSequence.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace OrvoStore {

int TConsoleStartupUi::RunMainForm()
{
    const auto& ctx = Startup();
    TAppInfo info;
    info.DatiApp = ctx.MasterApp;
    info.IsMaster = true;
    std::fprintf(FOut, "%s\n", info.DatiApp.AppName().c_str());
    std::fprintf(FOut, "Versione: %s\n", ctx.MasterApp.VersioneStr.c_str());
    std::fprintf(FOut, "Lingua: %s (%s)\n", ctx.MasterApp.LngStr.c_str(), ctx.MasterApp.LngExt.c_str());
    std::fprintf(FOut, "Cartella di installazione: %s\n", info.InstallDir().c_str());
    std::fflush(FOut);

    // Only parameter 0, a second start asking for a restore, is counted; parameter 1 is answered
    // by the listener but prints nothing.
    FListener.Start(ctx.MasterApp.IDLicenza, [this](int parameter) {
        if (parameter == 0)
            ++FBroughtForward;
    });
    if (!ctx.CommandLine.IsSilentMode())
        WaitForUser();
    FListener.Stop();
    return SetupExitSuccess;
}

void TConsoleStartupUi::WaitForUser()
{
    int seen = 0;
    char buffer[256];
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // The 200 ms timeout lets the loop report a second start even when no input arrives.
        int r = poll(&p, 1, 200);
        if (r < 0 && errno != EINTR)
            return;
        // Two second starts within one slice print a single notice, because only a change of the
        // count is seen.
        if (FBroughtForward.load() != seen) {
            seen = FBroughtForward.load();
            std::fprintf(FOut, "Il setup è già in esecuzione.\n");
            std::fflush(FOut);
        }
        if (r > 0) {
            ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes means end of input; a chunk holding a newline ends the wait, while a
            // partial line keeps it going.
            if (n <= 0 || std::memchr(buffer, '\n', static_cast<std::size_t>(n)))
                return;
        }
    }
}

} // namespace OrvoStore
