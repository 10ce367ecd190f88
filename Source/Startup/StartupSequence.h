#pragma once
// The program's start-up: reads the descriptor carried in the program file, decides the setup
// type, keeps one process per setup, moves the run to a private temporary copy, unpacks the
// carried libraries and runs the main form. Main thread only.
#include "Startup/StartupUi.h"

namespace OrvoStore {

// Exit codes of the setup program.
enum TSetupExitCode : int {
    SetupExitSuccess = 0,   // done, or nothing to do (another start of the same setup is running)
    SetupExitError = 1,     // the start-up or the operation failed
    SetupExitSuspended = 2, // the operation was suspended; the next start resumes it
};

// Runs the whole start-up with the given parameters (argv without the program name) and
// answers the exit code. The end-of-process clean-up has run when it returns.
int RunSetup(int argc, char** argv, IStartupUi& ui);

} // namespace OrvoStore
