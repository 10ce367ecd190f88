#include "Startup/OfflineRelaunch.h"

#include "Platform/Process.h"
#include "Session/CommandLine.h"
#include "Session/SetupLog.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"

namespace OrvoStore {

void RelaunchForOffLineSetup()
{
    auto& ctx = Startup();
    WriteLog(stlgCreaSetupOffline, "");
    const std::string program = GetSetupPath() + ProgramFileName();
    Platform::TSpawnOptions options;
    options.Wait = false;
    options.WorkingFolder = GetSetupPath();
    Platform::Spawn({program, SwitchCreateBoot, SwitchCreateSetupOffline}, options);
    ctx.IsRelaunchedForOffLine = true;
}

} // namespace OrvoStore
