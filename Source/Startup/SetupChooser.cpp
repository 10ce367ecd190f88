/*
 * Decides whether the start offers an application chooser, lists the names it shows and applies
 * the pick. All three read the shared start-up context and its setup list.
 */
#include "Startup/SetupChooser.h"

#include "Session/StartupContext.h"

namespace OrvoStore {

bool IsChooserNeeded()
{
    const auto& ctx = Startup();
    const auto& cl = ctx.CommandLine;
    if (cl.IsUninstall() || cl.IsCreateBoot() || cl.IsUpdate() || ctx.IsModify() || cl.IsSilentMode())
        return false;
    // A missing list or a single entry needs no chooser.
    return ctx.AppSetupList && ctx.AppSetupList->Count() > 1;
}

std::vector<std::string> ChooserAppNames()
{
    std::vector<std::string> names;
    const auto& ctx = Startup();
    if (!ctx.AppSetupList)
        return names;
    for (std::size_t i = 0; i < ctx.AppSetupList->Count(); ++i)
        names.push_back(ctx.AppSetupList->Get(i).AppName());
    return names;
}

bool ChooseSetup(int AIndex)
{
    auto& ctx = Startup();
    // A negative or past-the-end index leaves the current master unchanged.
    if (!ctx.AppSetupList || AIndex < 0 || static_cast<std::size_t>(AIndex) >= ctx.AppSetupList->Count())
        return false;
    ctx.SelectMasterSetup(AIndex);
    return true;
}

} // namespace OrvoStore
