#pragma once
// One-line request and answer over a Unix-domain socket: how two processes of the same setup
// talk (the second start asks the first to come forward). Only peers running as the same user
// are served. The server answers on its own thread; its handler must be thread-safe.
#include "Platform/UniqueFd.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace OrvoStore::Platform {

class TLocalServer {
public:
    // Called on the server's thread with the request line; returns the answer line.
    using THandler = std::function<std::string(const std::string& request)>;

    TLocalServer() = default;
    ~TLocalServer();
    TLocalServer(const TLocalServer&) = delete;
    TLocalServer& operator=(const TLocalServer&) = delete;

    // Listens at `path` (mode 0600). False when a live server already listens there; a stale
    // socket file left by a dead process is replaced.
    bool Listen(const std::string& path, THandler handler);
    void Close();
    bool Listening() const { return FFd.Valid(); }

private:
    void Serve();

    TUniqueFd FFd;
    TUniqueFd FWakeRead, FWakeWrite; // a byte written here ends the serving thread
    std::string FPath;
    THandler FHandler;
    std::thread FThread;
};

// Sends one line to the server at `path` and waits up to timeoutMs for its answer line.
// False when nobody listens there or no answer came in time.
bool LocalRequest(const std::string& path, const std::string& request, std::string& answer, int timeoutMs);

} // namespace OrvoStore::Platform
