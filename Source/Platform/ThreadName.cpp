/*
 * Sets and reads the calling thread's name through pthreads, cutting a name to the 15 bytes the
 * system keeps.
 */
#include "Platform/ThreadName.h"

#include <pthread.h>

namespace OrvoStore::Platform {

namespace {
constexpr std::size_t MaxThreadNameBytes = 15;
}

void SetCurrentThreadName(const std::string& name)
{
    std::string shortName = name.substr(0, MaxThreadNameBytes);
    // Do not leave half of a multi-byte character at the end.
    if (shortName.size() < name.size()) {
        // A byte of the form 10xxxxxx at the cut point continues a UTF-8 sequence. Dropping bytes
        // until the cut falls before a lead byte keeps the end whole: a two-byte letter at bytes
        // 14 and 15 (0-based) is dropped entirely.
        while (!shortName.empty() && (static_cast<unsigned char>(name[shortName.size()]) & 0xC0) == 0x80)
            shortName.pop_back();
    }
    pthread_setname_np(pthread_self(), shortName.c_str());
}

std::string CurrentThreadName()
{
    char buffer[64] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0)
        return {};
    return buffer;
}

} // namespace OrvoStore::Platform
