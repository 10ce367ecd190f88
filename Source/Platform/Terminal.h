#pragma once
// The terminal the console front end writes to and reads from. Any thread.
#include <atomic>
#include <string>

namespace OrvoStore::Platform {

// True when the descriptor is a terminal.
bool IsTerminal(int AFd);
// The terminal's width in columns; 0 when unknown.
int TerminalColumns(int AFd);
// Reads one line (without its line break) from the descriptor, checking AStop every 200 ms.
// False at the end of the input, on a read error, or when AStop became true.
bool ReadLine(int AFd, std::string& ALine, const std::atomic<bool>& AStop);

} // namespace OrvoStore::Platform
