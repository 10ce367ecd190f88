#pragma once
// The user's text for the code of a Subversion failure (a Subversion status code or one of the
// program's own negative codes), in the interface language: a fixed table; every code not in it
// gives the empty text.
// Pure function, any thread.
#include "Base/UiText.h"

#include <string>

namespace OrvoStore {

// The texts that send the user to the window's cache command (the console shows its own form
// of them, Ui/Console/ConsoleTexts.h).
inline constexpr const char* TextSvnErrorClearCache =
    TrNoop("SvnError", "Si è verificato un errore durante l'installazione. Eseguire il comando \"Elimina la "
                       "cache\" dal menu strumenti (ALT+X).");
inline constexpr const char* TextSvnErrorInterference =
    TrNoop("SvnError", "Qualcosa sta interferendo con l'installazione (ad esempio: un antivirus, antispyware, "
                       "etc.). Eseguire il comando \"Elimina la cache\" dal menu strumenti (ALT+X).");

std::string SvnErrorText(int ACodError);
// The same text in Italian, for the log.
std::string SvnErrorTextItalian(int ACodError);

} // namespace OrvoStore
