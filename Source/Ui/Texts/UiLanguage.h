#pragma once
// The interface language of both front ends. The translations (Qt Linguist files built from
// Translations/*.ts) travel inside the program as resources; choosing a language installs its
// lookup for Tr (Base/UiText.h). Italian is the language of the sources and needs no file; a
// language without a translation falls back to English.
//
// Threading contract: SelectUiLanguage on the main thread before worker threads run (tests may
// call it again between runs); the installed lookup may be called from any thread.
#include <string>
#include <vector>

namespace OrvoStore {

// Switches the texts to a language code ("IT", "EN", "FR", "DE", "ES", "PTB"; compared in upper
// case) and answers the code in force: "IT" for the sources, else the language whose translation
// was loaded ("EN" for every code without one). A translation that cannot be loaded leaves the
// Italian sources and answers "IT".
std::string SelectUiLanguage(const std::string& code);

// The folder of Qt's own translations (qtbase_<language>.qm), so that Qt's dialogs speak the
// selected language too; default: the folder of the installed Qt. Main thread, before selecting.
void SetQtTranslationsFolder(const std::string& folder);

// The code in force ("IT" until a language is selected).
std::string CurrentUiLanguage();

// The codes that have a translation, in a fixed order (EN, FR, DE, ES, PTB).
std::vector<std::string> TranslatedLanguageCodes();

// The resource path of a code's translation (":/i18n/orvostore_de.qm"); empty for "IT" and for a
// code without one.
std::string TranslationResource(const std::string& code);

} // namespace OrvoStore
