#pragma once
// Message boxes and the wait cursor, shown by the front end in use (dialogs, or the console's
// printed message answered with the default button). Called on the main thread.
#include "Base/UiText.h"
#include "Platform/FrontEnd.h"

#include <string>

namespace OrvoStore {

// Captions of the program's message boxes (ShowMessageBox shows them translated).
inline constexpr const char* CaptionAttenzione = TrNoop("MessageBox", "ATTENZIONE");
inline constexpr const char* CaptionInformazione = TrNoop("MessageBox", "INFORMAZIONE");
inline constexpr const char* CaptionErrore = TrNoop("MessageBox", "ERRORE");

// Shows the text with the button and icon flags (Platform::MB_*) and answers the button
// pressed (Platform::IDOK, ...). The text comes translated; the caption is translated here.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);
void ShowWaitCursor();
// Gives the window under the mouse its normal cursor back.
void RestoreCursor();

} // namespace OrvoStore
