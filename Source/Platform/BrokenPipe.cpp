/*
 * Sets SIGPIPE to ignored for the whole process, so such writes fail with EPIPE.
 */
#include "Platform/BrokenPipe.h"

#include <csignal>

namespace OrvoStore::Platform {

void IgnoreBrokenPipe()
{
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

} // namespace OrvoStore::Platform
