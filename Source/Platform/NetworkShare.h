#pragma once
// Sharing a folder on the network: a Samba user share made with `net usershare` (the tool is
// started from an argument vector, never through a shell). Where the tool is missing, or the
// system locations are redirected (ORVOSTORE_ROOT: tests, demo), nothing is shared and the
// answer says so. Any thread; each call waits for the tool.
#include <string>

namespace OrvoStore::Platform {

enum class TShareResult { Shared, Unavailable, Failed };

// Shares `folder` (without trailing "/") as `shareName`, read-only for everyone, no comment.
// `detail` receives the tool's output on failure or why sharing is unavailable.
TShareResult ShareFolder(const std::string& folder, const std::string& shareName, std::string& detail);
// Removes the share; same answers.
TShareResult UnshareFolder(const std::string& shareName, std::string& detail);

} // namespace OrvoStore::Platform
