#pragma once
// The shortcuts of an installed application: a freedesktop desktop entry ("<link name>.desktop",
// Type=Application, Exec = the program, Path = its folder) in the programs menu folder
// "Applicazioni Orvo/" and on the desktop. File managers watch the desktop folder, so no refresh
// is needed after a change.
// Used on the application job's worker thread; objects are independent.
#include <string>

namespace OrvoStore {

struct TAppInfo;

class TStarMenuInfo {
public:
    // ACurrentUser is kept but changes nothing: the entries always go to the all-users menu
    // folder and the desktop of the user who runs the setup.
    TStarMenuInfo(const std::string& AppExeName, const std::string& ALinkName, bool ACurrentUser);

    // Replaces the menu entry: deletes it, creates the menu folder with its parents and writes
    // the entry; no link below the system's menu folder is followed. Raises EOSError when it cannot be written, EAcException for a link name that
    // is not a plain file name (empty, ".", ".." or holding "/").
    void CreateAppLink();
    // Deletes the menu entry when it exists (never following a symbolic link).
    void DeleteAppLink();
    // Replaces the desktop entry (made executable, as desktops ask of launchers). The desktop
    // folder itself is never created: a missing one, or a symbolic link in its place, raises
    // EOSError, as does a failed write.
    void CreateDesktopLink();
    // Deletes the desktop entry when it exists.
    void DeleteDesktopLink();

    // ProgramsMenuFolder() + "Applicazioni Orvo/" and DesktopFolder().
    static std::string StartMenuFolder();
    static std::string DesktopLinkFolder();
    // Folder + link name + ".desktop".
    std::string AppLinkFileName() const { return StartMenuFolder() + LinkFileName(); }
    std::string DesktopLinkFileName() const { return DesktopLinkFolder() + LinkFileName(); }

    const std::string& AppExeName() const { return FAppExeName; }
    const std::string& LinkName() const { return FLinkName; }
    bool CurrentUser() const { return FCurrentUser; }

private:
    std::string LinkFileName() const { return FLinkName + ".desktop"; }
    bool IsPlainLinkName() const;
    void WriteLink(const std::string& AFileName, bool ALauncher) const;
    // The folder below which an entry's file is reached without following links.
    static std::string ConfinedRootOf(const std::string& AFileName);

    std::string FAppExeName;
    std::string FLinkName;
    bool FCurrentUser = false;
};

// The shortcuts of an installed application: target ShareAppExeName, caption AppLinkName.
TStarMenuInfo AppStarMenuInfo(const TAppInfo& AAppInfo);

} // namespace OrvoStore
