#pragma once
// The four states an application job goes through for each operation (not done, running,
// suspended, done) and the sets its predicates test. Pure functions, any thread.
#include "Utils/Enums.h"

namespace OrvoStore {

struct TOperationStates {
    TAppState NotDone = TAppState::asNone;
    TAppState Running = TAppState::asNone;
    TAppState Suspended = TAppState::asNone;
    TAppState Done = TAppState::asNone;
};

// The states of install, update, uninstall and offline-package creation; asNone four times for
// any other operation.
TOperationStates StatesOf(TSyncOp AOp);
// Whether a job runs anything for this operation.
bool IsJobOperation(TSyncOp AOp);

// The paused and suspended states of install, update and offline package (not of uninstall).
bool IsSuspendedState(TAppState AState);
// The four "not done" states.
bool IsDefaultState(TAppState AState);

} // namespace OrvoStore
