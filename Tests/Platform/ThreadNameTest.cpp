/*
 * Checks that a thread's name is cut to at most 15 bytes without splitting a UTF-8 character. Each
 * case runs on its own thread, so the test's main thread keeps its name.
 */
#include "Platform/ThreadName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace OrvoStore::Platform;

TEST(ThreadName, NamesTheCallingThreadCutToWholeCharacters)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"TAcThread", "TAcThread"},
        {"ExactlyFifteen!", "ExactlyFifteen!"},
        {"AMuchLongerThreadName", "AMuchLongerThre"},
        // "è" takes two bytes, the 15th and 16th: it is left out whole.
        {"Aggiornamentoè", "Aggiornamentoè"},
        {"Aggiornamento_è", "Aggiornamento_"},
    };
    for (const auto& c : cases) {
        std::string shown;
        std::thread([&] {
            SetCurrentThreadName(c.name);
            shown = CurrentThreadName();
        }).join();
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}
