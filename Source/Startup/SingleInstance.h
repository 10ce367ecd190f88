#pragma once
// One process per setup. The running setup's main window listens on a local socket named from
// its window class and setup identifier; a second start sends it the registered message and,
// when it answers with the message's name, ends after the first has come forward.
#include "Platform/LocalSocket.h"

#include <functional>
#include <string>

namespace OrvoStore {

inline constexpr const char* MainWindowClassPrefix = "TWinMainStoreOrvoStore";

// "MSG_" + "OrvoStore" + the setup identifier.
std::string RegisteredMessageName(const std::string& idLicenza);
// The listening socket of a setup's window, in the user's runtime folder.
std::string SingleInstanceSocketPath(const std::string& idLicenza);

// Asks a running window of the same setup to come forward (parameter 0). True when one answered
// with the message's name (the caller then ends); any other answer counts as "not found".
// Called on the main thread; blocks for at most timeoutMs.
bool BringRunningInstanceForward(const std::string& idLicenza, int timeoutMs = 5000);

// Held by the main window while it exists. The callback runs on the listener's thread with the
// message parameter (0: restore the application, 1: come to the foreground); the front end
// forwards it to its main thread.
class TSingleInstanceListener {
public:
    using TOnMessage = std::function<void(int parameter)>;
    bool Start(const std::string& idLicenza, TOnMessage onMessage);
    void Stop() { FServer.Close(); }
    bool Listening() const { return FServer.Listening(); }

private:
    Platform::TLocalServer FServer;
};

} // namespace OrvoStore
