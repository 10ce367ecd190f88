#pragma once
// The program's command-line switches. A switch is present when any parameter equals it after
// both are upper-cased (ASCII letters only): no prefixes, no "/" forms, no positions.
// Set once on the main thread at start-up; read from any thread afterwards.
#include <string>
#include <vector>

namespace OrvoStore {

inline constexpr const char* SwitchUpdate = "-UPDATE";
inline constexpr const char* SwitchUninstall = "-UNISTALL";
inline constexpr const char* SwitchModify = "-MODIFY";
inline constexpr const char* SwitchCreateBoot = "-CREATEBOOT";
inline constexpr const char* SwitchCreateMaster = "-CREATEMASTER";
inline constexpr const char* SwitchCreateSetupOffline = "-CREASETUPOFFLINE";
inline constexpr const char* SwitchSilentMode = "-SILENTMODE";
inline constexpr const char* SwitchForceConnection = "-FORCECONNECTION";
inline constexpr const char* SwitchRebootClearCache = "-REBOOTCLEARCACHE";
// Marks the temporary copy; its first parameter is then the setup folder of its starter.
inline constexpr const char* SwitchTempCopy = "{1ECC418F-F354-4A02-9808-70D08D7AF70F}";

class TCommandLine {
public:
    TCommandLine() = default;
    // The parameters without the program name (argv[1..]).
    explicit TCommandLine(std::vector<std::string> parameters) : FParams(std::move(parameters)) {}
    static TCommandLine FromArgv(int argc, char** argv);

    const std::vector<std::string>& Parameters() const { return FParams; }
    bool ExistsParam(const std::string& switchText) const;

    bool IsUpdate() const { return ExistsParam(SwitchUpdate); }
    bool IsUninstall() const { return ExistsParam(SwitchUninstall); }
    bool IsCreateBoot() const { return ExistsParam(SwitchCreateBoot); }
    bool IsCreateMaster() const { return ExistsParam(SwitchCreateMaster); }
    bool IsCreateSetupOffline() const { return ExistsParam(SwitchCreateSetupOffline); }
    bool IsSilentMode() const { return ExistsParam(SwitchSilentMode); }
    bool IsForceConnection() const { return ExistsParam(SwitchForceConnection); }
    bool IsRebootClearCache() const { return ExistsParam(SwitchRebootClearCache); }
    bool IsTempCopy() const { return ExistsParam(SwitchTempCopy); }
    // "-MODIFY" as given; the start-up context adds the repair case.
    bool IsModifySwitch() const { return ExistsParam(SwitchModify); }

private:
    std::vector<std::string> FParams;
};

} // namespace OrvoStore
