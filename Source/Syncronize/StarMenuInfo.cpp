#include "Syncronize/StarMenuInfo.h"

#include "Descriptor/AppInfo.h"
#include "Platform/DesktopEntry.h"
#include "Platform/SystemPaths.h"
#include "Base/Exceptions.h"
#include "Utils/FileTree.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

// The menu folder of the maker's applications (a string resource: it may be translated).
const char* const kMenuFolderName = "Applicazioni Orvo";

} // namespace

TStarMenuInfo::TStarMenuInfo(const std::string& AppExeName, const std::string& ALinkName, bool ACurrentUser)
    : FAppExeName(AppExeName), FLinkName(ALinkName), FCurrentUser(ACurrentUser)
{
}

std::string TStarMenuInfo::StartMenuFolder() { return Platform::ProgramsMenuFolder() + kMenuFolderName + "/"; }

std::string TStarMenuInfo::DesktopLinkFolder() { return Platform::DesktopFolder(); }

bool TStarMenuInfo::IsPlainLinkName() const
{
    return !FLinkName.empty() && FLinkName != "." && FLinkName != ".." &&
           FLinkName.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

void TStarMenuInfo::WriteLink(const std::string& AFileName, bool ALauncher) const
{
    if (!IsPlainLinkName())
        throw EAcException("Impossibile creare il collegamento \"" + FLinkName + "\": nome non valido.");
    Platform::TDesktopEntry entry;
    entry.Name = FLinkName;
    entry.Exec = {FAppExeName};
    entry.Path = fs::path(FAppExeName).parent_path().string();
    entry.Launcher = ALauncher;
    if (!Platform::WriteDesktopEntry(AFileName, entry))
        throw EOSError("Impossibile creare il collegamento \"" + AFileName + "\".");
}

void TStarMenuInfo::CreateAppLink()
{
    DeleteAppLink();
    if (!ForceFolder(StartMenuFolder()))
        throw EOSError("Impossibile creare la cartella \"" + StartMenuFolder() + "\".");
    WriteLink(AppLinkFileName(), false);
}

void TStarMenuInfo::DeleteAppLink()
{
    if (IsPlainLinkName())
        Platform::DeleteDesktopEntry(AppLinkFileName());
}

void TStarMenuInfo::CreateDesktopLink()
{
    DeleteDesktopLink();
    std::error_code ec;
    if (!fs::is_directory(DesktopLinkFolder(), ec))
        throw EOSError("Impossibile creare il collegamento sul desktop: la cartella \"" + DesktopLinkFolder() +
                       "\" non esiste.");
    WriteLink(DesktopLinkFileName(), true);
}

void TStarMenuInfo::DeleteDesktopLink()
{
    if (IsPlainLinkName())
        Platform::DeleteDesktopEntry(DesktopLinkFileName());
}

TStarMenuInfo AppStarMenuInfo(const TAppInfo& AAppInfo)
{
    return TStarMenuInfo(AAppInfo.ShareAppExeName(), AAppInfo.AppLinkName(), false);
}

} // namespace OrvoStore
