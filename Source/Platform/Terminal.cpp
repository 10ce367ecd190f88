/*
 * Small helpers for the console: checking whether a descriptor is a terminal, reading its width,
 * and reading a line that can be cancelled from another thread.
 */
#include "Platform/Terminal.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace OrvoStore::Platform {

bool IsTerminal(int AFd) { return isatty(AFd) == 1; }

int TerminalColumns(int AFd)
{
    winsize size{};
    // The ioctl fails on a descriptor that is not a terminal, which gives 0.
    if (ioctl(AFd, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

bool ReadLine(int AFd, std::string& ALine, const std::atomic<bool>& AStop)
{
    ALine.clear();
    for (;;) {
        if (AStop.load())
            return false;
        pollfd p{AFd, POLLIN, 0};
        // The 200 ms timeout lets the loop wake up to check AStop even when no input arrives.
        const int r = poll(&p, 1, 200);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
            continue;
        char c = 0;
        // Reads one byte at a time, so nothing after the line break is taken from the descriptor.
        const ssize_t n = read(AFd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return !ALine.empty();
        if (c == '\n') {
            // A carriage return is dropped only right before the line feed, which handles CRLF
            // input.
            if (!ALine.empty() && ALine.back() == '\r')
                ALine.pop_back();
            return true;
        }
        ALine.push_back(c);
    }
}

} // namespace OrvoStore::Platform
