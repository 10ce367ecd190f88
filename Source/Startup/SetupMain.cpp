// Entry point of the setup program.
#include "Platform/BrokenPipe.h"
#include "Startup/ConsoleStartupUi.h"
#include "Startup/StartupContext.h"
#include "Startup/StartupSequence.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    // "--version" as the only argument prints the setup version and exits before any start-up
    // work.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "OrvoStore Setup " << OrvoStore::OrvoStoreSetupVersion << "\n";
        return 0;
    }
    OrvoStore::Platform::IgnoreBrokenPipe();
    OrvoStore::TConsoleStartupUi ui;
    // The console front end is used here, and RunSetup's result becomes the exit code.
    return OrvoStore::RunSetup(argc, argv, ui);
}
