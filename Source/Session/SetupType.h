#pragma once
// The setup type: what kind of run this is. Its codes are written to the log and are part of
// folder names, so they are fixed. Pure functions; any thread.
#include <cstdint>
#include <string>

namespace OrvoStore {

enum class TTypeSetup : std::uint8_t {
    tpsetupWeb = 0, tpsetupWebCD = 1, tpsetupOffLine = 10, tpsetupUnistall = 20,
    tpsetupCreaMaster = 30, tpsetupCreaOffLine = 40, tpsetupCreaOffLineWebCD = 41,
    tpsetupCreateBoot = 50, tpsetupCreateBootWebCD = 51
};

// The name of a code ("tpsetupWeb", ...); empty for any other value.
std::string GetTypeSetupName(int code);
// True for the codes with web-CD data (1, 41, 51).
bool IsTypeSetupWebCD(int code);

// What decides the type; the first rule that matches wins.
struct TSetupTypeInputs {
    bool IsSetupOffLine = false;
    bool Uninstall = false;
    bool CreateMaster = false;
    bool CreateSetupOffline = false;
    bool CreateBoot = false;
    bool IsWebCDAvailable = false;
    bool IsAppFirstInstall = false;
    bool IsUpdateByWebCD = false;
};
TTypeSetup ComputeTypeSetup(const TSetupTypeInputs& in);

} // namespace OrvoStore
