#pragma once
// The texts a person reads (windows, message boxes, console, a job's state and error texts) are
// written in Italian in the code and marked with Tr or TrNoop; the marks are what the
// translation tools collect (lupdate with `-tr-function-alias QT_TRANSLATE_NOOP+=Tr,...`, see
// Translations/). The front end installs the lookup of the chosen language at start-up; without
// one every text is its Italian source.
//
// Log entries, file contents and registry values keep the Italian source: other programs read
// them. Where one text is both logged and shown, the Italian goes to the log and Tr's answer to
// the person.
//
// Threading contract: SetUiTextLookup is called on the main thread before any worker thread
// starts (and by tests); Tr and TrNoop may be called from any thread.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace OrvoStore {

// Answers the translation of `source` in `context`, or an empty text when there is none.
using TUiTextLookup = std::string (*)(const char* context, const char* source);

// Installs the lookup (nullptr: the Italian sources).
void SetUiTextLookup(TUiTextLookup lookup);

// Answers another source to show in place of `source` in `context` (itself marked for
// translation in the same context), or nullptr to keep it. A front end that cannot offer what a
// text points to (the console has no window menu) installs one, so that every text the engine
// makes reaches it in its own form while logs keep the engine's Italian.
using TUiTextVariant = const char* (*)(const char* context, const char* source);

// Installs the variant (nullptr: none); same threading as SetUiTextLookup.
void SetUiTextVariant(TUiTextVariant variant);

// Every translation of `source` in `context` the program carries, as (locale as the desktop
// names it, "en" or "pt_BR"; text), for texts that other programs show in their user's language
// (the name of a menu entry). Installed by the front end with the languages.
using TUiTextAllLanguages = std::vector<std::pair<std::string, std::string>> (*)(const char* context, const char* source);

// Installs it (nullptr: none); same threading as SetUiTextLookup.
void SetUiTextAllLanguages(TUiTextAllLanguages lookup);
// The translations of the source in every carried language; empty without an installed lookup.
// Any thread.
std::vector<std::pair<std::string, std::string>> TrAllLanguages(const char* context, const char* source);

// The text to show for an Italian source: a literal here is collected for translation; a
// pointer to a text marked elsewhere with TrNoop (same context) is translated as well. The
// front end's variant, when it has one for the source, is translated instead.
std::string Tr(const char* context, const char* source);

// Marks a text for translation where it is defined (a constant) and answers it unchanged; the
// place that shows it calls Tr with the same context.
constexpr const char* TrNoop(const char* /*context*/, const char* source) { return source; }

// A (translated) pattern with each "%s" replaced by the next argument, in one pass: the
// arguments are never read as patterns, and a missing argument leaves its "%s" empty.
std::string FormatText(const std::string& pattern, std::initializer_list<std::string> args);

} // namespace OrvoStore
