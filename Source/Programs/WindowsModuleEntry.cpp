// The export of the windows module (see Programs/WindowsModule.h). Everything else the windows
// call lives in the program that loads the module.
#include "Programs/WindowsModule.h"

#include "Ui/Qt/QtSetup.h"

extern "C" __attribute__((visibility("default"))) int OrvoStoreRunWindows(int argc, char** argv)
{
    return OrvoStore::RunQtSetup(argc, argv);
}
