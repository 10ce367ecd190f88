/*
 * Turns error numbers into the system's message texts and raises EOSError with them.
 */
#include "Platform/OsError.h"

#include "Base/Exceptions.h"

#include <cerrno>
#include <cstring>

namespace OrvoStore::Platform {

std::string SystemErrorText(int error) { return std::strerror(error); }

std::string LastErrorText()
{
    // errno is read once, before any other call can change it.
    const int error = errno;
    return "[" + std::to_string(error) + "] " + SystemErrorText(error);
}

void RaiseOsError(const std::string& what, const std::string& path, int error)
{
    throw EOSError(what + " \"" + path + "\": " + SystemErrorText(error), error);
}

} // namespace OrvoStore::Platform
