/*
 * Holds the process-wide start-up object, keeps it to the main thread, and derives the setup type
 * and the master descriptor from its fields. Startup() counts every call made from another thread
 * and asserts in a debug build. GetTypeSetup gathers the flags and command-line switches for
 * ComputeTypeSetup, and SelectMasterSetup copies a chosen list entry into MasterApp.
 */
#include "Session/StartupContext.h"

#include <atomic>
#include <cassert>
#include <thread>

namespace OrvoStore {
namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id gMainThread = std::this_thread::get_id();
// Atomic because only threads other than the main one increment it.
std::atomic<int> gCallsOffMainThread{0};

} // namespace

TStartupContext& Startup()
{
    if (std::this_thread::get_id() != gMainThread) {
        ++gCallsOffMainThread;
        // With asserts disabled the call still returns the object; only the counter records it.
        assert(!"the start-up object is read on the main thread only");
    }
    static TStartupContext context;
    return context;
}

int StartupCallsOffMainThread() { return gCallsOffMainThread.load(); }

int TStartupContext::GetTypeSetup() const
{
    TSetupTypeInputs in;
    in.IsSetupOffLine = IsSetupOffLine;
    in.Uninstall = CommandLine.IsUninstall();
    in.CreateMaster = CommandLine.IsCreateMaster();
    in.CreateSetupOffline = CommandLine.IsCreateSetupOffline();
    in.CreateBoot = CommandLine.IsCreateBoot();
    // Web-CD availability counts only for a setup that is not offline.
    in.IsWebCDAvailable = IsWebCDAvailable && !IsSetupOffLine;
    in.IsAppFirstInstall = IsAppFirstInstall;
    in.IsUpdateByWebCD = IsUpdateByWebCD;
    return static_cast<int>(ComputeTypeSetup(in));
}

void TStartupContext::SelectMasterSetup(int index)
{
    if (index == -1) {
        MasterApp.Clear();
        return;
    }
    // Without a list, any index other than -1 leaves MasterApp and MasterDipList unchanged.
    if (!AppSetupList)
        return;
    TDatiAppList* dips = nullptr;
    AppSetupList->GetDatiSetup(index, MasterApp, dips);
    MasterDipList = dips;
}

} // namespace OrvoStore
