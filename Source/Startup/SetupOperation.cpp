/*
 * Maps the command-line switches to the run's operation.
 */
#include "Startup/SetupOperation.h"

#include "Session/StartupContext.h"

namespace OrvoStore {

TSyncOp OperationOfCommandLine()
{
    const auto& cl = Startup().CommandLine;
    // The order of the tests sets precedence: with both -CREATEBOOT and -UPDATE, the run creates a
    // boot package.
    if (cl.IsCreateBoot())
        return TSyncOp::sncopCreateBoot;
    if (cl.IsUninstall())
        return TSyncOp::sncopUninstall;
    if (cl.IsUpdate())
        return TSyncOp::sncopUpdate;
    return TSyncOp::sncopInstall;
}

} // namespace OrvoStore
