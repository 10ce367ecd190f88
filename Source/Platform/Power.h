#pragma once
// Keeping the system awake during a setup and restarting it. Under ORVOSTORE_ROOT both are only
// recorded, one line each, in <root>/var/lib/orvostore/power-requests.log.
// Called on the main thread.
#include <memory>

namespace OrvoStore::Platform {

// Holds a logind sleep inhibitor (systemd-inhibit) while it exists, when one is available.
class TKeepAwake {
public:
    TKeepAwake();
    ~TKeepAwake();
    TKeepAwake(const TKeepAwake&) = delete;
    TKeepAwake& operator=(const TKeepAwake&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// Asks for a restart (systemctl reboot); false when it cannot be asked.
bool RequestRestart();

} // namespace OrvoStore::Platform
