#pragma once
// The operation of the run, fixed by the command line: -CREATEBOOT, else -UNISTALL, else
// -UPDATE, else install (repair included). Any thread, after the command line was read.
#include "Utils/Enums.h"

namespace OrvoStore {

TSyncOp OperationOfCommandLine();

} // namespace OrvoStore
