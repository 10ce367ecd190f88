/*
 * Shares and unshares folders by running `net usershare` found in PATH with an argument vector,
 * and maps the outcome to Shared, Unavailable or Failed, with detail set in the last two cases.
 */
#include "Platform/NetworkShare.h"

#include "Platform/Process.h"
#include "Platform/SystemPaths.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace OrvoStore::Platform {
namespace {

// The `net` tool of Samba found in PATH, or empty.
std::string NetTool()
{
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to /usr/bin:/bin; empty PATH entries are skipped, not taken as the
    // current folder.
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/net";
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

TShareResult RunNet(const std::vector<std::string>& args, std::string& detail)
{
    if (IsSystemRootRedirected()) {
        detail = "cartelle di sistema reindirizzate (ORVOSTORE_ROOT): condivisione non eseguita";
        return TShareResult::Unavailable;
    }
    const std::string net = NetTool();
    if (net.empty()) {
        detail = "comando \"net usershare\" non disponibile";
        return TShareResult::Unavailable;
    }
    std::vector<std::string> argv{net, "usershare"};
    argv.insert(argv.end(), args.begin(), args.end());
    TSpawnOptions options;
    options.CaptureOutput = true;
    const TSpawnResult result = Spawn(argv, options);
    if (!result.Started) {
        detail = result.Error;
        return TShareResult::Failed;
    }
    // A nonzero exit puts the captured output and errors into detail.
    if (result.ExitCode != 0) {
        detail = result.Output;
        return TShareResult::Failed;
    }
    return TShareResult::Shared;
}

} // namespace

TShareResult ShareFolder(const std::string& folder, const std::string& shareName, std::string& detail)
{
    // After add come the share name, the folder, an empty comment, the access list giving Everyone
    // read access, and guest_ok=n, which refuses guest access.
    return RunNet({"add", shareName, folder, "", "Everyone:R", "guest_ok=n"}, detail);
}

TShareResult UnshareFolder(const std::string& shareName, std::string& detail)
{
    return RunNet({"delete", shareName}, detail);
}

} // namespace OrvoStore::Platform
