#include "Syncronize/OperationChoice.h"

namespace OrvoStore {
namespace {

// The same application is installed: compare its release with this one. AOperation is what the
// engine holds when the comparison leaves it alone.
TOperationChoice CompareReleases(const TInstalledFacts& AInstalled, const TWantedRun& AWanted, TRunFlow AGoOn,
                                 std::optional<TSyncOp> AOperation, bool AFromBoot)
{
    TOperationChoice choice{AGoOn, AOperation, AFromBoot};
    if (AWanted.IsModify) {
        choice.Operation = TSyncOp::sncopRepair;
        return choice;
    }
    if (!AInstalled.Release)
        return choice;
    const std::int64_t installed = *AInstalled.Release;
    if (AWanted.IsMaster && installed > AWanted.Release) {
        choice.Flow = TRunFlow::RefuseNewerInstalled;
        return choice;
    }
    if (AWanted.VerifiesReleases && installed > AWanted.Release) {
        // An older release offered as this setup's dependency is a rollback unless signed so.
        choice.Flow = TRunFlow::SignedDowngradeOnly;
        choice.Operation = TSyncOp::sncopUpdate;
        return choice;
    }
    if (AWanted.Release > installed)
        choice.Operation = TSyncOp::sncopUpdate;
    else if (AWanted.Release == installed)
        choice.Operation = TSyncOp::sncopRepair;
    if (!AWanted.IsMaster && installed >= AWanted.Release)
        choice.Flow = TRunFlow::NothingToDo;
    return choice;
}

bool InstalledForInstall(const TInstalledFacts& AInstalled, const TWantedRun& AWanted)
{
    return !AWanted.BootCreating && AInstalled.InstallDirHasFiles && AInstalled.InfoFilesPresent;
}

// An install request that finds an installation may update it in place of the data file.
bool UpdatesInsteadOfBoot(const TWantedRun& AWanted) { return !AWanted.FromBoot || AWanted.WebPackageUpdates; }

} // namespace

bool NeedsSameApplication(const TInstalledFacts& AInstalled, const TWantedRun& AWanted)
{
    return AWanted.Requested == TSyncOp::sncopUpdate ? AInstalled.InfoFilesPresent
                                                     : InstalledForInstall(AInstalled, AWanted);
}

bool NeedsInstalledRelease(const TInstalledFacts& AInstalled, const TWantedRun& AWanted)
{
    return NeedsSameApplication(AInstalled, AWanted) && AInstalled.SameApplication && !AWanted.IsModify;
}

TOperationChoice DecideOperation(const TInstalledFacts& AInstalled, const TWantedRun& AWanted)
{
    const TOperationChoice freshInstall{TRunFlow::Install, TSyncOp::sncopInstall, AWanted.FromBoot};
    if (AWanted.Requested == TSyncOp::sncopUpdate) {
        if (!AInstalled.InfoFilesPresent || !AInstalled.SameApplication)
            return freshInstall;
        return CompareReleases(AInstalled, AWanted, TRunFlow::Update, std::nullopt, AWanted.FromBoot);
    }
    if (!InstalledForInstall(AInstalled, AWanted) || !AInstalled.SameApplication)
        return freshInstall;
    if (UpdatesInsteadOfBoot(AWanted))
        return CompareReleases(AInstalled, AWanted, TRunFlow::Update, TSyncOp::sncopInstall, false);
    // From the data file over the same application: the data file is installed whatever the
    // releases say, unless there is nothing to do or the installed master is newer.
    return CompareReleases(AInstalled, AWanted, TRunFlow::Install, TSyncOp::sncopInstall, true);
}

} // namespace OrvoStore
