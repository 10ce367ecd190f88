#pragma once
// Which front end the program starts with: the windowed one when a display can be opened (or Qt
// is told to draw without one, QT_QPA_PLATFORM), else the console; ORVOSTORE_FRONTEND=console|qt
// forces one. Main thread, at start.
#include <string>

namespace OrvoStore {

enum class TFrontEndKind { Console, Qt };

// The rule on given values: `forced` is ORVOSTORE_FRONTEND ("" when unset), `qtPlatform`
// QT_QPA_PLATFORM.
TFrontEndKind ChooseFrontEnd(const std::string& forced, const std::string& qtPlatform, bool displayAvailable);
// The rule on this process's environment and display.
TFrontEndKind ChooseFrontEnd();

} // namespace OrvoStore
