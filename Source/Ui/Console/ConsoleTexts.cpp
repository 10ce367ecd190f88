#include "Ui/Console/ConsoleTexts.h"

#include "Apps/AppFailure.h"
#include "Apps/SvnErrorText.h"
#include "Base/UiText.h"

#include <cstring>

namespace OrvoStore {
namespace {

struct TConsoleText {
    const char* Context;
    const char* Window;  // the text as the engine makes it, for the window
    const char* Console; // what the console shows instead (same context, marked for translation)
};

// The cache is cleared by the start-up switch -REBOOTCLEARCACHE, which the window's command
// also leads to.
const TConsoleText ConsoleTexts[] = {
    {"Job", TextClearCacheHint,
     TrNoop("Job", "Per eliminare la cache avviare il setup con l'opzione -REBOOTCLEARCACHE, poi avviarlo di "
                   "nuovo.")},
    {"SvnError", TextSvnErrorClearCache,
     TrNoop("SvnError", "Si è verificato un errore durante l'installazione. Per eliminare la cache avviare il setup "
                        "con l'opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.")},
    {"SvnError", TextSvnErrorInterference,
     TrNoop("SvnError", "Qualcosa sta interferendo con l'installazione (ad esempio: un antivirus, antispyware, "
                        "etc.). Per eliminare la cache avviare il setup con l'opzione -REBOOTCLEARCACHE, poi "
                        "avviarlo di nuovo.")},
};

} // namespace

const char* ConsoleTextVariant(const char* context, const char* source)
{
    if (!context || !source)
        return nullptr;
    for (const TConsoleText& text : ConsoleTexts)
        if (std::strcmp(context, text.Context) == 0 && std::strcmp(source, text.Window) == 0)
            return text.Console;
    return nullptr;
}

void UseConsoleTexts() { SetUiTextVariant(&ConsoleTextVariant); }

} // namespace OrvoStore
