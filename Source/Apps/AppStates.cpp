/*
 * Maps each job operation to its four states and sorts states into fixed sets; IsJobOperation
 * accepts exactly the four operations that StatesOf gives real states for.
 */
#include "Apps/AppStates.h"

namespace OrvoStore {

TOperationStates StatesOf(TSyncOp AOp)
{
    using S = TAppState;
    switch (AOp) {
    case TSyncOp::sncopInstall:
        // Install finishes in asUpdated, the same done state as update.
        return {S::asNotInstalled, S::asInstalling, S::asInstallingSuspended, S::asUpdated};
    case TSyncOp::sncopUpdate:
        return {S::asNotUpdated, S::asUpdating, S::asUpdatingSuspended, S::asUpdated};
    case TSyncOp::sncopUninstall:
        return {S::asNotUninstalled, S::asUninstalling, S::asUninstallingSuspended, S::asUninstalled};
    case TSyncOp::sncopCreateBoot:
        return {S::asNotBootCreated, S::asBootCreating, S::asBootCreatingSuspended, S::asBootCreated};
    default:
        // Any other operation gets four asNone values from the member defaults.
        return {};
    }
}

bool IsJobOperation(TSyncOp AOp)
{
    return AOp == TSyncOp::sncopInstall || AOp == TSyncOp::sncopUpdate || AOp == TSyncOp::sncopUninstall ||
           AOp == TSyncOp::sncopCreateBoot;
}

bool IsSuspendedState(TAppState AState)
{
    using S = TAppState;
    switch (AState) {
    // Paused and suspended variants both count, for install, update and offline package only.
    case S::asInstallingPaused:
    case S::asInstallingSuspended:
    case S::asUpdatingPaused:
    case S::asUpdatingSuspended:
    case S::asBootCreatingPaused:
    case S::asBootCreatingSuspended:
        return true;
    default:
        return false;
    }
}

bool IsDefaultState(TAppState AState)
{
    using S = TAppState;
    // Only the first, not-done state of each quartet matches.
    return AState == S::asNotInstalled || AState == S::asNotUpdated || AState == S::asNotUninstalled ||
           AState == S::asNotBootCreated;
}

} // namespace OrvoStore
