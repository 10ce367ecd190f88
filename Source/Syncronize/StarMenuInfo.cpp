#include "Syncronize/StarMenuInfo.h"

#include "Descriptor/AppInfo.h"
#include "Platform/DesktopEntry.h"
#include "Platform/InvokingUser.h"
#include "Platform/SystemPaths.h"
#include "Base/Exceptions.h"
#include "Base/TextUtils.h"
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
    // A launcher on the desktop of the user this run acts for is theirs, as if they had made it.
    if (const Platform::TInvokingUser user = Platform::InvokingUser(); ALauncher && user.IsElevated) {
        entry.OwnerUid = user.Uid;
        entry.OwnerGid = user.Gid;
    }
    if (!Platform::WriteDesktopEntry(AFileName, entry, ConfinedRootOf(AFileName)))
        throw EOSError("Impossibile creare il collegamento \"" + AFileName + "\".");
}

std::string TStarMenuInfo::ConfinedRootOf(const std::string& AFileName)
{
    // The menu folder of the maker's applications is made here, and the desktop folder is only
    // used: no link is followed from the folder above each of them.
    const std::string menu = Platform::ProgramsMenuFolder();
    if (AFileName.compare(0, menu.size(), menu) == 0)
        return menu;
    // Root writing on a user's desktop follows no link the user made anywhere in their home.
    if (const Platform::TInvokingUser user = Platform::InvokingUser();
        user.IsElevated && AFileName.compare(0, user.Home.size(), user.Home) == 0)
        return user.Home;
    return fs::path(ExcludeTrailingPathDelimiter(DesktopLinkFolder())).parent_path().string() + "/";
}

void TStarMenuInfo::CreateAppLink()
{
    DeleteAppLink();
    WriteLink(AppLinkFileName(), false);
}

void TStarMenuInfo::DeleteAppLink()
{
    if (IsPlainLinkName())
        Platform::DeleteDesktopEntry(AppLinkFileName(), ConfinedRootOf(AppLinkFileName()));
}

void TStarMenuInfo::CreateDesktopLink()
{
    DeleteDesktopLink();
    std::error_code ec;
    const std::string folder = ExcludeTrailingPathDelimiter(DesktopLinkFolder());
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        throw EOSError("Impossibile creare il collegamento sul desktop: la cartella \"" + DesktopLinkFolder() +
                       "\" non esiste o è un collegamento simbolico.");
    WriteLink(DesktopLinkFileName(), true);
}

void TStarMenuInfo::DeleteDesktopLink()
{
    if (IsPlainLinkName())
        Platform::DeleteDesktopEntry(DesktopLinkFileName(), ConfinedRootOf(DesktopLinkFileName()));
}

TStarMenuInfo AppStarMenuInfo(const TAppInfo& AAppInfo)
{
    return TStarMenuInfo(AAppInfo.ShareAppExeName(), AAppInfo.AppLinkName(), false);
}

} // namespace OrvoStore
