/*
 * Reads the locale precedence from the environment and queries named locales through private
 * locale_t objects made with newlocale, so the process-wide locale is never changed.
 */
#include "Platform/LocaleInfo.h"

#include "Platform/SystemInfo.h"

#include <langinfo.h>
#include <locale.h>

namespace OrvoStore::Platform {
namespace {

// A locale object of the C library for one category, released on scope exit.
class TLocaleHandle {
public:
    TLocaleHandle(int categoryMask, const std::string& name)
        : FLocale(name.empty() ? locale_t(0) : newlocale(categoryMask, name.c_str(), locale_t(0))) {}
    ~TLocaleHandle()
    {
        if (FLocale)
            freelocale(FLocale);
    }
    TLocaleHandle(const TLocaleHandle&) = delete;
    TLocaleHandle& operator=(const TLocaleHandle&) = delete;
    std::optional<std::string> Info(nl_item item) const
    {
        if (!FLocale)
            return std::nullopt;
        const char* value = nl_langinfo_l(item, FLocale);
        // An empty string counts as no value.
        if (!value || !*value)
            return std::nullopt;
        return std::string(value);
    }

private:
    locale_t FLocale;
};

} // namespace

std::string LocaleNameFor(const char* categoryVariable)
{
    // The first non-empty value wins; with LC_ALL unset, the category variable unset and
    // LANG=it_IT.UTF-8, the answer is it_IT.UTF-8.
    for (const char* name : {"LC_ALL", categoryVariable, "LANG"}) {
        std::string value = EnvironmentValue(name);
        if (!value.empty())
            return value;
    }
    return "";
}

std::optional<std::string> LocaleDecimalSeparator(const std::string& locale)
{
    return TLocaleHandle(LC_NUMERIC_MASK, locale).Info(RADIXCHAR);
}

std::optional<std::string> LocaleDatePattern(const std::string& locale)
{
    return TLocaleHandle(LC_TIME_MASK, locale).Info(D_FMT);
}

} // namespace OrvoStore::Platform
