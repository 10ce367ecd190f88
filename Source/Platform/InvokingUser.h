#pragma once
// The person a run of the setup works for. Started through pkexec or sudo, the process runs as
// root but acts for the user who asked (PKEXEC_UID, else SUDO_UID): their desktop folder, the
// ownership of what is written there. Otherwise the process's own user. Any thread may call
// these functions; values are read on every call.
#include <string>
#include <sys/types.h>

namespace OrvoStore::Platform {

struct TInvokingUser {
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::string Home;          // with a trailing "/"
    bool IsElevated = false;   // root acting for another user
};

// The user named by PKEXEC_UID or SUDO_UID when this process is root and the value is a plain
// number of a known user other than root; the process's own user otherwise.
TInvokingUser InvokingUser();

// XDG_DESKTOP_DIR of a user-dirs.dirs text, resolved against `home` (with a trailing "/"):
// "$HOME/Scrivania" or an absolute path. "" when it is missing, relative, names the home
// folder itself (the desktop is switched off), or has a ".." part.
std::string DesktopDirOfUserDirs(const std::string& text, const std::string& home);

// The desktop folder of `user`: XDG_DESKTOP_DIR of their user-dirs.dirs (in `configFolder`, by
// default ~/.config/; a regular file owned by them, never reached through a link), else
// ~/Desktop/; for an elevated run only a folder inside their home. A trailing "/".
std::string DesktopFolderOf(const TInvokingUser& user, const std::string& configFolder = {});

} // namespace OrvoStore::Platform
