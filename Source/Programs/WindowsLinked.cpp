/*
 * Runs the windowed setup directly through the Qt code linked into this program.
 */
#include "Programs/WindowsFrontEnd.h"

#include "Ui/Qt/QtSetup.h"

namespace OrvoStore {

std::optional<int> RunWindowsFrontEnd(int argc, char** argv) { return RunQtSetup(argc, argv); }

} // namespace OrvoStore
