/*
 * Finds the setup's private temporary area and makes sure each folder in it is a real folder owned
 * by the effective user and closed to others. TempFolder picks TMPDIR, else an absolute
 * XDG_CACHE_HOME, else HOME (or the passwd home) plus ".cache/", always with one trailing slash.
 * PrivateResourceFolder appends "~OrvoStoreSetup/" and then "Resource/", checking the root before
 * the sub-folder. EnsurePrivateFolder creates what is missing without checking each mkdir, then
 * lets its lstat checks refuse anything unsuitable.
 */
#include "FirstStage/StagePaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Stage {
namespace {

// An unset variable comes back as "", so callers treat unset and empty alike.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string WithSlash(std::string path)
{
    // Collapses trailing slashes to one: "/tmp//" gives "/tmp/", "///" gives "/", and "" gives
    // "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path == "/" ? path : path + "/";
}

// The home folder of the effective user in /etc/passwd (a static program has no name service).
std::string PasswdHome()
{
    // When /etc/passwd cannot be opened, the first getline fails and the result is "".
    std::ifstream passwd("/etc/passwd");
    const std::string uid = std::to_string(::geteuid());
    for (std::string line; std::getline(passwd, line);) {
        std::string fields[7];
        std::size_t start = 0;
        // Splits at most seven colon-separated fields; e.g. "u:x:1000:1000::/home/u:/bin/sh" gives
        // uid field 2 "1000" and home field 5 "/home/u". A shorter line leaves the later fields
        // empty, and an empty uid field never matches.
        for (int i = 0; i < 7; ++i) {
            const std::size_t end = line.find(':', start);
            fields[i] = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        // The first line with this uid and a non-empty home wins.
        if (fields[2] == uid && !fields[5].empty())
            return fields[5];
    }
    return {};
}

std::string TempFolder()
{
    if (const std::string tmp = Env("TMPDIR"); !tmp.empty())
        return WithSlash(tmp);
    // A relative XDG_CACHE_HOME is skipped; TMPDIR is taken as it is.
    if (const std::string cache = Env("XDG_CACHE_HOME"); !cache.empty() && cache.front() == '/')
        return WithSlash(cache);
    std::string home = Env("HOME");
    if (home.empty())
        home = PasswdHome();
    // With no home anywhere the result is "/.cache/".
    return WithSlash(home.empty() ? std::string("/") : home) + ".cache/";
}

void MakeParents(const std::string& path)
{
    // Starts at index 1 so a leading "/" never yields mkdir(""). "/a/b/c" makes "/a" and "/a/b";
    // the last part is left to the caller's 0700 mkdir. Failures are ignored because the caller's
    // lstat checks decide.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0777);
}

} // namespace

void EnsurePrivateFolder(const std::string& path)
{
    std::string folder = path;
    // Trailing slashes are stripped because lstat on "link/" would resolve a symbolic link instead
    // of reporting it.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const auto refuse = [&](const std::string& why) {
        return std::runtime_error("refusing to use " + folder + ": " + why);
    };
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0) {
        // Only a missing folder leads to creation; any other lstat error refuses.
        if (errno != ENOENT)
            throw refuse(std::strerror(errno));
        MakeParents(folder);
        // EEXIST is accepted, since the folder may appear between lstat and mkdir; the second
        // lstat then checks it like any existing folder.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + folder + ": " + std::strerror(errno));
        if (::lstat(folder.c_str(), &st) != 0)
            throw refuse(std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode))
        throw refuse("it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        throw refuse("it is not a folder");
    if (st.st_uid != ::geteuid())
        throw refuse("it belongs to another user");
    // Group or other bits are cleared rather than refused: 0755 has 055 set, so chmod makes it
    // 0700. Only a failed chmod refuses.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throw refuse("it is open to other users");
}

std::string PrivateResourceFolder()
{
    // The root is checked before "Resource/" so the sub-folder is only made inside a checked root.
    const std::string root = TempFolder() + "~OrvoStoreSetup/";
    EnsurePrivateFolder(root);
    EnsurePrivateFolder(root + "Resource/");
    return root + "Resource/";
}

} // namespace OrvoStore::Stage
