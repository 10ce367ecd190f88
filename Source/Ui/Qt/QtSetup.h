#pragma once
// The setup program with the windowed front end: the QApplication, the Qt dispatcher, the
// dialogs of the engine and the start-up sequence. Main thread; answers the exit code.
namespace OrvoStore {

int RunQtSetup(int argc, char** argv);

} // namespace OrvoStore
