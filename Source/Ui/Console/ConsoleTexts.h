#pragma once
// The console's own form of the texts that send the user to something only the window has (the
// options menu and its ALT+X shortcut): on the console they say what to do there instead (start
// the setup with a switch). The window and the logs keep the engine's texts.
//
// Threading contract: UseConsoleTexts on the main thread before worker threads start (the
// console front end does it when it is created; tests may switch back with
// SetUiTextVariant(nullptr)); the installed variant may be called from any thread.
namespace OrvoStore {

// Installs the console's texts for Tr (Base/UiText.h, SetUiTextVariant).
void UseConsoleTexts();

// The console's source for a text in `context`, or nullptr when the console shows it as it is.
const char* ConsoleTextVariant(const char* context, const char* source);

} // namespace OrvoStore
