#pragma once
// The program's start-up: reads the descriptor carried in the program file, decides the setup
// type, keeps one process per setup, moves the run to a private temporary copy, unpacks the
// carried libraries and runs the main form. Main thread only.
#include "Base/UiText.h"
#include "Startup/StartupUi.h"

namespace OrvoStore {

// Exit codes of the setup program.
enum TSetupExitCode : int {
    SetupExitSuccess = 0,        // done
    SetupExitError = 1,          // the start-up or the operation failed
    SetupExitSuspended = 2,      // the operation was suspended; the next start resumes it
    SetupExitAlreadyRunning = 3, // nothing done: another start of the same setup runs or just ran
};
// A first process whose temporary copy was ended by a signal ends with 128 + that signal, as a
// shell reports it.

// What the console says when a start ends because of another start of the same setup.
// (Context "Startup"; shown translated.)
inline constexpr const char* TextAlreadyRunning = TrNoop("Startup", "Il setup è già in esecuzione.");
inline constexpr const char* TextStartedMoments = TrNoop("Startup",
    "Il setup è stato avviato meno di 30 secondi fa. Attendere qualche secondo e riprovare.");

// The interface language of a master application's language extension: the extension in upper
// case, or the system's language (SystemLanguageCode) for "XX" and for none.
std::string InterfaceLanguageCode(const std::string& ALngExt);

// Runs the whole start-up with the given parameters (argv without the program name) and
// answers the exit code. The end-of-process clean-up has run when it returns.
int RunSetup(int argc, char** argv, IStartupUi& ui);

} // namespace OrvoStore
