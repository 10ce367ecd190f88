/*
 * Starts the setup folder's program again with the create-boot and create-offline switches,
 * without waiting, and marks the context as relaunched so the caller can end this process.
 */
#include "Startup/OfflineRelaunch.h"

#include "Platform/Process.h"
#include "Session/CommandLine.h"
#include "Session/SetupLog.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Startup/StartupFolders.h"

namespace OrvoStore {

bool RelaunchForOffLineSetup()
{
    WriteLog(stlgCreaSetupOffline, "");
    const std::string program = StartupSetupPath() + StartupProgramFileName();
    Platform::TSpawnOptions options;
    options.WorkingFolder = StartupSetupPath();
    options.Wait = false;
    const auto started = Platform::Spawn({program, SwitchCreateBoot, SwitchCreateSetupOffline}, options);
    // The flag is set even when the spawn failed; only the return value tells the outcome.
    Startup().IsRelaunchedForOffLine = true;
    return started.Started;
}

} // namespace OrvoStore
