#include "Ui/Console/ConsoleStartupUi.h"

#include "Ui/Console/ConsoleMainForm.h"
#include "Session/StartupContext.h"

#include <unistd.h>

namespace OrvoStore {

int TConsoleStartupUi::RunMainForm()
{
    const auto& ctx = Startup();
    TConsoleMainForm form(FOut, STDIN_FILENO);
    const int code = form.Run([this, &ctx] {
        // A second start of the same setup finds this one and ends.
        FListener.Start(ctx.MasterApp.IDLicenza, [](int) {});
    });
    FListener.Stop();
    return code;
}

} // namespace OrvoStore
