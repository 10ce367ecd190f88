/*
 * Holds the front end's three translation hooks as atomic function pointers and applies them. Tr
 * first swaps the source for the installed variant, then asks the lookup, and falls back to the
 * possibly swapped source. FormatText does not use the hooks.
 */
#include "Base/UiText.h"

#include <atomic>

namespace OrvoStore {
namespace {

// Atomic, so a reader on any thread sees either the old pointer or the new one.
std::atomic<TUiTextLookup> InstalledLookup{nullptr};
std::atomic<TUiTextVariant> InstalledVariant{nullptr};
std::atomic<TUiTextAllLanguages> InstalledAllLanguages{nullptr};

} // namespace

void SetUiTextLookup(TUiTextLookup lookup) { InstalledLookup.store(lookup); }
void SetUiTextVariant(TUiTextVariant variant) { InstalledVariant.store(variant); }
void SetUiTextAllLanguages(TUiTextAllLanguages lookup) { InstalledAllLanguages.store(lookup); }

std::vector<std::pair<std::string, std::string>> TrAllLanguages(const char* context, const char* source)
{
    const TUiTextAllLanguages lookup = InstalledAllLanguages.load();
    return lookup && source ? lookup(context, source) : std::vector<std::pair<std::string, std::string>>{};
}

std::string Tr(const char* context, const char* source)
{
    if (!source)
        return {};
    if (const TUiTextVariant variant = InstalledVariant.load()) {
        if (const char* other = variant(context, source))
            source = other;
    }
    if (const TUiTextLookup lookup = InstalledLookup.load()) {
        std::string text = lookup(context, source);
        if (!text.empty())
            return text;
    }
    // Returned when no lookup is installed or it answers "": this is the variant's source if there
    // is one, otherwise the caller's.
    return source;
}

std::string FormatText(const std::string& pattern, std::initializer_list<std::string> args)
{
    std::string text;
    auto next = args.begin();
    std::size_t from = 0;
    for (std::size_t at = pattern.find("%s"); at != std::string::npos; at = pattern.find("%s", from)) {
        text.append(pattern, from, at - from);
        if (next != args.end())
            text += *next++;
        // Searching resumes after the marker in the pattern, never in the built text. "%s of %s"
        // with {"3"} gives "3 of ".
        from = at + 2;
    }
    text.append(pattern, from, std::string::npos);
    return text;
}

} // namespace OrvoStore
