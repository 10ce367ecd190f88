/*
 * Reads the stop-point setting from the environment once per process and, each time a named point
 * is passed, counts the pass and signals the process itself at the configured pass.
 * ConfiguredStopPoint parses the variable into a heap object that lives as long as the process,
 * and TestStopPoint compares names and advances a counter shared by all threads.
 */
#include "Platform/TestStopPoint.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace OrvoStore::Platform {
namespace {

struct TStopPoint {
    std::string Name;
    long Pass = 1;
    int Signal = SIGKILL;
};

const TStopPoint* ConfiguredStopPoint()
{
    // Parsed on the first call, with thread-safe static initialisation; the object is never freed,
    // so later calls only read it.
    static const TStopPoint* point = [] () -> const TStopPoint* {
        const char* value = std::getenv("ORVOSTORE_TEST_STOP_AT");
        if (!value || !*value)
            return nullptr;
        auto* p = new TStopPoint;
        std::string text = value;
        // For "zipping@300/TERM" the text after the slash selects SIGTERM, and the suffix is cut
        // off, leaving "zipping@300". Any other suffix keeps SIGKILL but is still removed.
        if (const auto slash = text.find('/'); slash != std::string::npos) {
            if (text.substr(slash + 1) == "TERM")
                p->Signal = SIGTERM;
            text.erase(slash);
        }
        const auto at = text.find('@');
        p->Name = text.substr(0, at);
        if (at != std::string::npos)
            p->Pass = std::max(1L, std::strtol(text.c_str() + at + 1, nullptr, 10));
        return p;
    }();
    return point;
}

} // namespace

void TestStopPoint(const char* APoint)
{
    const TStopPoint* point = ConfiguredStopPoint();
    if (!point || point->Name != APoint)
        return;
    // Counts only calls whose name matched, since every other name returned above.
    static std::atomic<long> passes{0};
    const long pass = ++passes;
    // SIGKILL fires at the configured pass or any later one. SIGTERM fires only at exactly that
    // pass, so a process that survives it is not signalled again.
    if (point->Signal == SIGKILL && pass >= point->Pass)
        raise(SIGKILL);
    // To the process, not this thread: the program receives termination signals on a thread of
    // its own.
    else if (pass == point->Pass)
        kill(getpid(), point->Signal);
}

} // namespace OrvoStore::Platform
