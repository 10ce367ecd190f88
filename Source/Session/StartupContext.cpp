#include "Session/StartupContext.h"

namespace OrvoStore {

TStartupContext& Startup()
{
    static TStartupContext context;
    return context;
}

int TStartupContext::GetTypeSetup() const
{
    TSetupTypeInputs in;
    in.IsSetupOffLine = IsSetupOffLine;
    in.Uninstall = CommandLine.IsUninstall();
    in.CreateMaster = CommandLine.IsCreateMaster();
    in.CreateSetupOffline = CommandLine.IsCreateSetupOffline();
    in.CreateBoot = CommandLine.IsCreateBoot();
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
    if (!AppSetupList)
        return;
    TDatiAppList* dips = nullptr;
    AppSetupList->GetDatiSetup(index, MasterApp, dips);
    MasterDipList = dips;
}

} // namespace OrvoStore
