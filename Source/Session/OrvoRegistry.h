#pragma once
// The maker's registry values: the machine and user identifiers, the per-application values
// under SOFTWARE\Orvo\, and the Run/RunOnce value that clears the cache after a restart.
// Any thread (each call is one registry-store transaction).
#include "Platform/Registry.h"

#include <string>

namespace OrvoStore {

inline constexpr const char* OrvoKey = "SOFTWARE\\Orvo\\";
inline constexpr const char* ServiziWebKey = "SOFTWARE\\Orvo\\ServiziWeb\\";
inline constexpr const char* VantelKey = "SOFTWARE\\Orvo\\Vantel\\";
inline constexpr const char* RunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr const char* RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* RunValueName = "OrvoStoreSetup";

// The identifier stored as `valueName` ("IdLocalMachine" in HKLM, "IdCurrentUser" in HKCU):
// taken from ServiziWeb, else from Vantel, else made new (and also written to Vantel when
// `writeVantel`); always written back to ServiziWeb when it was not found there.
std::string ReadOrCreateIdentifier(Platform::TRegRoot root, const std::string& valueName, bool writeVantel);

// Values under SOFTWARE\Orvo\ + subKey (an empty subKey means SOFTWARE\Orvo\ itself).
bool WriteOrvoString(const std::string& subKey, const std::string& name, const std::string& value);
std::string ReadOrvoString(const std::string& subKey, const std::string& name);
bool DeleteOrvoKey(const std::string& subKey);

// The current user's Run and RunOnce value "OrvoStoreSetup".
bool WriteRunOnceValue(const std::string& command);
bool WriteRunValue(const std::string& command);
void DeleteRunValues();

} // namespace OrvoStore
