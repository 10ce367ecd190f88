#pragma once
// The name of the calling thread as debuggers and /proc show it. Called on any thread, about
// that thread only.
#include <string>

namespace OrvoStore::Platform {

// Names the calling thread; the system keeps at most 15 bytes, so a longer name is cut (never in
// the middle of a UTF-8 sequence). Failures are ignored: a name is only an aid for debugging.
void SetCurrentThreadName(const std::string& name);

// The calling thread's name; empty when it cannot be read.
std::string CurrentThreadName();

} // namespace OrvoStore::Platform
