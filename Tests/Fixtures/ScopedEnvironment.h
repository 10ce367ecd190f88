#pragma once
// Sets (or clears) an environment variable for the life of the object and puts the previous
// value back afterwards, so a test that changes HOME, PATH or LANG leaves no trace.
// Used on the test's main thread.
#include "Utils/LocaleFormat.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace OrvoTest {

class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::optional<std::string>& value) : FName(name)
    {
        if (const char* old = std::getenv(name))
            FOld = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~TScopedEnv()
    {
        if (FOld)
            setenv(FName.c_str(), FOld->c_str(), 1);
        else
            unsetenv(FName.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

// Sets LC_ALL (or clears it) for the life of the object and makes the program's locale helper
// read the environment again, both when set and when put back.
class TScopedLocale {
public:
    explicit TScopedLocale(const std::optional<std::string>& lcAll)
    {
        FEnv.emplace("LC_ALL", lcAll);
        OrvoStore::ReloadUserLocaleFormat();
    }
    ~TScopedLocale()
    {
        FEnv.reset();
        OrvoStore::ReloadUserLocaleFormat();
    }
    TScopedLocale(const TScopedLocale&) = delete;
    TScopedLocale& operator=(const TScopedLocale&) = delete;

private:
    std::optional<TScopedEnv> FEnv;
};

} // namespace OrvoTest
