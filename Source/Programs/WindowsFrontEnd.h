#pragma once
// The windowed front end as the setup program reaches it: linked in (the program that uses the
// system's libraries) or loaded as a module (the program of a packed setup, whose windows need
// the desktop's graphics libraries, which a console-only system may lack). Main thread, once.
#include <optional>

namespace OrvoStore {

// Runs the setup with its windows and answers the exit code; nothing when the windows cannot
// be loaded (the reason is printed), so that the caller runs the console instead.
std::optional<int> RunWindowsFrontEnd(int argc, char** argv);

} // namespace OrvoStore
