#pragma once
// Texts and exceptions for failed system calls. Any thread.
#include <string>

namespace OrvoStore::Platform {

// The system's message for an error number (strerror).
std::string SystemErrorText(int error);
// "[", the number of the calling thread's last system error (errno) in decimal, "] " and the
// system's message for it.
std::string LastErrorText();
// Raises EOSError "<what> "<path>": <system message>" with the error number as its code.
[[noreturn]] void RaiseOsError(const std::string& what, const std::string& path, int error);

} // namespace OrvoStore::Platform
