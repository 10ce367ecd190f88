// Entry point of the setup program.
#include "Session/MainThread.h"
#include "Platform/BrokenPipe.h"
#include "Platform/CarriedRunTime.h"
#include "Platform/LocalTimeZone.h"
#include "Startup/FrontEndChoice.h"
#include "Ui/Console/ConsoleMainThread.h"
#include "Ui/Console/ConsoleStartupUi.h"
#include "Programs/WindowsFrontEnd.h"
#include "Session/StartupContext.h"
#include "Startup/StartupSequence.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    OrvoStore::Platform::AdoptRunTimeHandOver();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "OrvoStore Setup " << OrvoStore::OrvoStoreSetupVersion << "\n";
        return 0;
    }
    // A peer that goes away mid-transfer is an error of that transfer, never the end of the process.
    OrvoStore::Platform::IgnoreBrokenPipe();
    OrvoStore::Platform::PinLocalTimeZone();
    if (OrvoStore::ChooseFrontEnd() == OrvoStore::TFrontEndKind::Qt) {
        if (const auto code = OrvoStore::RunWindowsFrontEnd(argc, argv))
            return *code;
    }
    OrvoStore::SetDefaultMainThread(std::make_shared<OrvoStore::TConsoleMainThread>());
    OrvoStore::TConsoleStartupUi ui;
    return OrvoStore::RunSetup(argc, argv, ui);
}
