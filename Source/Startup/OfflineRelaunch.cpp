#include "Startup/OfflineRelaunch.h"

#include "Platform/Process.h"
#include "Session/CommandLine.h"
#include "Session/SetupLog.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"

namespace OrvoStore {

bool RelaunchForOffLineSetup()
{
    WriteLog(stlgCreaSetupOffline, "");
    const std::string program = GetSetupPath() + ProgramFileName();
    Platform::TSpawnOptions options;
    options.WorkingFolder = GetSetupPath();
    options.Wait = false;
    const auto started = Platform::Spawn({program, SwitchCreateBoot, SwitchCreateSetupOffline}, options);
    Startup().IsRelaunchedForOffLine = true;
    return started.Started;
}

} // namespace OrvoStore
