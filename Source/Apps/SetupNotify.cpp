/*
 * Builds the nine notification texts from a master's descriptor and the event, converts them to
 * UTF-16 and passes them to an export of a library loaded from the setup's resource folder.
 * SendSetupNotify checks the connection first, then CallNotificationLibrary loads, calls and drops
 * the library; every failure on the way becomes a false result instead of an exception.
 */
#include "Apps/SetupNotify.h"

#include "Platform/DynamicLibrary.h"
#include "Session/WorkingFolders.h"
#include "Utils/SecretMask.h"
#include "Utils/SystemQueries.h"
#include "Base/TextEncoding.h"

namespace OrvoStore {
namespace {

using TSendSetupNotifyProc = int (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                     const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                     const char16_t*);

} // namespace

const char* SetupNotifyEventText(TSetupNotifyEvent AEvent)
{
    switch (AEvent) {
    case TSetupNotifyEvent::snStart: return "START";
    case TSetupNotifyEvent::snCancel: return "CANCEL";
    case TSetupNotifyEvent::snComplete: return "COMPLETE";
    }
    // Reached only for a value outside the three events, which gives the empty text.
    return "";
}

TSetupNotifyArguments SetupNotifyArguments(const TDatiApp& AMaster, TSetupNotifyEvent AEvent,
                                           const std::string& AMsgException)
{
    // The order must match the export's parameter order; the message passes through
    // MaskUrlCredentials before it leaves the program.
    return {OrvoStoreSetupProgramGuid,
            AMaster.IDLicenza,
            AMaster.IdProvider,
            std::to_string(AMaster.Id_RilascioOrvoStore),
            AMaster.ProgramName,
            AMaster.VersioneStr,
            AMaster.LngExt,
            SetupNotifyEventText(AEvent),
            MaskUrlCredentials(AMsgException)};
}

bool CallNotificationLibrary(const std::string& ALibraryFile, const TSetupNotifyArguments& AArguments)
{
    try {
        Platform::TDynamicLibrary library;
        if (!library.Load(ALibraryFile))
            return false;
        const auto send = reinterpret_cast<TSendSetupNotifyProc>(library.Symbol(NotificationLibExport));
        if (!send)
            return false;
        // The converted texts are held in this array so that the pointers from c_str stay valid
        // for the whole call.
        std::array<std::u16string, SetupNotifyArgumentCount> texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = Utf8ToUtf16(AArguments[i]);
        send(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str(),
             texts[5].c_str(), texts[6].c_str(), texts[7].c_str(), texts[8].c_str());
        return true;
    } catch (...) {
        return false;
    }
}

bool SendSetupNotify(const TJobContext& AContext, const TDatiApp& AMaster, TSetupNotifyEvent AEvent,
                     const std::string& AMsgException)
{
    try {
        // Checked before the library is touched, so nothing is loaded without a connection.
        if (!IsInternetConnected())
            return false;
        return CallNotificationLibrary(GetResourceSetupDir(AContext) + NotificationLibFile,
                                       SetupNotifyArguments(AMaster, AEvent, AMsgException));
    } catch (...) {
        return false;
    }
}

} // namespace OrvoStore
