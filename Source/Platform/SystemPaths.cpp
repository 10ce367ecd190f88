#include "Platform/SystemPaths.h"

#include "Platform/CarriedRunTime.h"
#include "Platform/InvokingUser.h"
#include "Platform/OsError.h"
#include "Platform/SystemInfo.h"
#include "Base/Exceptions.h"
#include "Base/TextUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvoStore::Platform {

std::string SystemRoot()
{
    const std::string root = EnvironmentValue("ORVOSTORE_ROOT");
    if (root.empty())
        return "/";
    // A relative root would move every system location below whatever folder the process
    // happens to run in (the temporary copy's): never used.
    if (root.front() != '/')
        throw EAcException(SystemRootNotAbsoluteText(root));
    return WithOneTrailingSlash(root);
}

std::string SystemRootNotAbsoluteText(const std::string& ARoot)
{
    return "ORVOSTORE_ROOT deve essere un percorso assoluto: \"" + ARoot + "\"";
}

bool SystemRootSettingIsValid(std::string& AMessage)
{
    const std::string root = EnvironmentValue("ORVOSTORE_ROOT");
    if (root.empty() || root.front() == '/')
        return true;
    AMessage = SystemRootNotAbsoluteText(root);
    return false;
}

bool IsSystemRootRedirected() { return !EnvironmentValue("ORVOSTORE_ROOT").empty(); }

std::string TempFolder()
{
    // Like a Windows user's TEMP, the default lies in the user's own profile: no other user can
    // take or block a name in it.
    const std::string tmp = EnvironmentValue("TMPDIR");
    if (!tmp.empty())
        return WithOneTrailingSlash(tmp);
    const std::string cache = EnvironmentValue("XDG_CACHE_HOME");
    if (!cache.empty() && cache.front() == '/')
        return WithOneTrailingSlash(cache);
    return HomeFolder() + ".cache/";
}

std::string SysDrive() { return SystemRoot() + "opt/"; }

std::string ProgramsMenuFolder() { return SystemRoot() + "usr/local/share/applications/"; }

std::string HomeFolder()
{
    std::string home = EnvironmentValue("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    }
    return WithOneTrailingSlash(home.empty() ? std::string("/") : home);
}

std::string UserName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    return EnvironmentValue("USER");
}

std::string DesktopFolder()
{
    if (IsSystemRootRedirected())
        return SystemRoot() + "Desktop/";
    // Run through pkexec or sudo, the desktop is the one of the user who asked, not root's.
    const TInvokingUser user = InvokingUser();
    if (user.IsElevated)
        return DesktopFolderOf(user);
    if (const std::string desktop = EnvironmentValue("XDG_DESKTOP_DIR"); !desktop.empty() && desktop.front() == '/')
        return WithOneTrailingSlash(desktop);
    const std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    return DesktopFolderOf(user, !config.empty() && config.front() == '/' ? config : std::string());
}

std::string RuntimeFolder()
{
    const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    return runtime.empty() ? TempFolder() : WithOneTrailingSlash(runtime);
}

std::string MachineStateFolder() { return SystemRoot() + "var/lib/orvostore/"; }

std::string UserStateFolder()
{
    if (IsSystemRootRedirected())
        return MachineStateFolder();
    std::string data = EnvironmentValue("XDG_DATA_HOME");
    if (data.empty())
        data = HomeFolder() + ".local/share";
    return WithOneTrailingSlash(data) + "orvostore/";
}

std::string ExecutablePath()
{
    // Started through the first stage of a packed setup, this process runs the loader: the
    // program's own file is the setup file the stage names.
    if (const std::string& setupFile = HandedOverSetupFile(); !setupFile.empty())
        return setupFile;
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        throw EOSError(std::string("cannot read the program's path: ") + SystemErrorText(errno));
    buffer[n] = '\0';
    return buffer;
}

std::string ResolvedPath(const std::string& path)
{
    if (path.empty()) {
        errno = ENOENT;
        return {};
    }
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

void EnsurePrivateFolder(const std::string& path)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT)
            throw EOSError("cannot inspect " + folder + ": " + SystemErrorText(errno));
        std::error_code ec;
        fs::create_directories(fs::path(folder).parent_path(), ec);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw EOSError("cannot create " + folder + ": " + SystemErrorText(errno));
        if (lstat(folder.c_str(), &st) != 0)
            throw EOSError("cannot inspect " + folder + ": " + SystemErrorText(errno));
    }
    if (S_ISLNK(st.st_mode))
        throw EOSError("refusing to use " + folder + ": it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        throw EOSError("refusing to use " + folder + ": it is not a folder");
    if (st.st_uid != geteuid())
        throw EOSError("refusing to use " + folder + ": it belongs to another user");
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Our own folder left open by an older run or a permissive umask: close it.
        if (chmod(folder.c_str(), 0700) != 0)
            throw EOSError("refusing to use " + folder + ": it is open to other users");
    }
}

} // namespace OrvoStore::Platform
