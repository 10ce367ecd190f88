/*
 * Works out whom the process acts for and where that user's desktop is. InvokingUser starts from
 * the effective ids and, under root, takes the first of PKEXEC_UID and SUDO_UID that names a
 * non-root account with an absolute home. DesktopFolderOf reads that user's user-dirs.dirs through
 * ReadUserDirs, which accepts only a small regular file they own, and DesktopDirOfUserDirs parses
 * it; a failure at any step falls back to ~/Desktop/.
 */
#include "Platform/InvokingUser.h"

#include "Platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Platform {
namespace {

// Strips trailing slashes, then adds one: "/home/u//" gives "/home/u/", while "/" and "///" give
// "/".
std::string WithSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path == "/" ? path : path + "/";
}

// from_chars accepts no sign or spaces and must consume the whole text, so "1000" passes but "
// 1000" and "1000x" fail. The value must also survive narrowing to uid_t, so a 32-bit uid_t
// refuses "4294967296" rather than wrapping it to 0.
bool ParseUid(const char* text, uid_t& uid)
{
    if (text == nullptr || *text == '\0')
        return false;
    const char* end = text;
    while (*end != '\0')
        ++end;
    unsigned long value = 0;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end)
        return false;
    uid = static_cast<uid_t>(value);
    return static_cast<unsigned long>(uid) == value;
}

// A user-dirs.dirs is a few lines; anything larger is not one.
constexpr std::size_t MaxUserDirsSize = 64 * 1024;

std::string ReadUserDirs(const std::string& file, uid_t owner)
{
    // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps a FIFO put there from
    // blocking the open; fstat then checks the very file that will be read.
    TUniqueFd fd(open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st{};
    if (!fd.Valid() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != owner ||
        static_cast<std::size_t>(st.st_size) > MaxUserDirsSize)
        return {};
    // Reads at most the size fstat saw; a file that shrinks meanwhile ends the loop early and the
    // text is cut to what arrived.
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = read(fd.Get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

} // namespace

TInvokingUser InvokingUser()
{
    TInvokingUser user;
    user.Uid = geteuid();
    user.Gid = getegid();
    if (user.Uid == 0) {
        uid_t asked = 0;
        // PKEXEC_UID wins over SUDO_UID; a value that does not parse, names root, or names a user
        // without an absolute home falls through to the next.
        for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
            if (ParseUid(std::getenv(name), asked) && asked != 0) {
                if (const passwd* pw = getpwuid(asked); pw && pw->pw_dir && *pw->pw_dir == '/') {
                    user.Uid = asked;
                    user.Gid = pw->pw_gid;
                    user.Home = WithSlash(pw->pw_dir);
                    user.IsElevated = true;
                    return user;
                }
            }
        }
    }
    // HOME is used only when absolute; otherwise the password entry, and "/" as a last resort.
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') {
        const passwd* pw = getpwuid(user.Uid);
        home = pw && pw->pw_dir ? pw->pw_dir : "/";
    }
    user.Home = WithSlash(home);
    return user;
}

std::string DesktopDirOfUserDirs(const std::string& text, const std::string& home)
{
    std::istringstream lines(text);
    std::string line, value;
    bool found = false;
    // Every matching line is taken, so the last XDG_DESKTOP_DIR wins, but an unquoted value ends
    // the parse at once with "".
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 16, "XDG_DESKTOP_DIR=") != 0)
            continue;
        // 16 is the length of "XDG_DESKTOP_DIR=".
        value = line.substr(start + 16);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return {};
        value = value.substr(1, value.size() - 2);
        found = true;
    }
    // Backslash escapes are not interpreted, so any value holding one is refused.
    if (!found || value.find('\\') != std::string::npos || value.find('\0') != std::string::npos)
        return {};
    std::string path;
    // With home "/home/u/", "$HOME/Scrivania" gives "/home/u/Scrivania"; "$HOMEX" fails this test,
    // and then the absolute-path test, so it is refused.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        path = WithSlash(home) + value.substr(std::min<std::size_t>(value.size(), 6));
    else if (!value.empty() && value.front() == '/')
        path = value;
    else
        return {};
    path = WithSlash(path);
    // "$HOME" or "$HOME/" resolves to the home itself and is refused. Because WithSlash has added
    // a slash, a trailing ".." also shows up as "/../".
    if (path == WithSlash(home) || path.find("/../") != std::string::npos || path.find("/./") != std::string::npos)
        return {};
    // Control characters, including tab and newline, are refused.
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return {};
    return path;
}

std::string DesktopFolderOf(const TInvokingUser& user, const std::string& configFolder)
{
    // An empty configFolder means the user's ~/.config/; a given one gets a trailing slash so the
    // file name can be appended.
    const std::string config = configFolder.empty() ? user.Home + ".config/" : WithSlash(configFolder);
    std::string fromUserDirs = DesktopDirOfUserDirs(ReadUserDirs(config + "user-dirs.dirs", user.Uid), user.Home);
    // Root writes there for the user: only a folder inside their home, never one of the system's
    // (an autostart folder named as "desktop" would run the user's entry in everyone's session).
    if (user.IsElevated && fromUserDirs.compare(0, user.Home.size(), user.Home) != 0)
        fromUserDirs.clear();
    // The fallback is built from Home, which already ends in "/".
    return fromUserDirs.empty() ? user.Home + "Desktop/" : fromUserDirs;
}

} // namespace OrvoStore::Platform
