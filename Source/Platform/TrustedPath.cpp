#include "Platform/TrustedPath.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Platform {

namespace {

// Why the entry at `path` (its status `st`) is not root's alone; empty when it is.
std::string Problem(const std::string& path, const struct stat& st, bool isFolder)
{
    if (st.st_uid != 0)
        return "\"" + path + "\" non appartiene a root (proprietario: " + std::to_string(st.st_uid) + ")";
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersWrite && !(isFolder && (st.st_mode & S_ISVTX)))
        return "\"" + path + "\" è scrivibile da altri utenti";
    return {};
}

} // namespace

bool RunsAsRoot() { return geteuid() == 0; }

std::string UntrustedReason(const std::string& path)
{
    if (!RunsAsRoot() || path.empty())
        return {};
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return "\"" + path + "\": " + ec.message();
    struct stat st {};
    if (lstat(absolute.c_str(), &st) != 0)
        return errno == ENOENT ? std::string() : "\"" + path + "\" non è leggibile";
    if (S_ISLNK(st.st_mode))
        return "\"" + path + "\" è un collegamento simbolico";
    if (std::string problem = Problem(absolute.string(), st, S_ISDIR(st.st_mode)); !problem.empty())
        return problem;
    // Every folder above, up to the root of the file system; links on the way are judged by
    // where they lead (the folders there are what a writer could change).
    const fs::path real = fs::canonical(absolute, ec);
    if (ec)
        return "\"" + path + "\": " + ec.message();
    for (fs::path folder = real.parent_path();; folder = folder.parent_path()) {
        if (stat(folder.c_str(), &st) != 0)
            return "\"" + folder.string() + "\" non è leggibile";
        if (std::string problem = Problem(folder.string(), st, true); !problem.empty())
            return problem;
        if (folder == folder.root_path())
            break;
    }
    return {};
}

} // namespace OrvoStore::Platform
