/*
 * Builds "major.minor.patch" from the version record the loaded client library reports, joining
 * its three numbers with dots.
 */
#include "Transfer/SvnVersion.h"

#include <svn_client.h>
#include <svn_version.h>

namespace OrvoStore {

std::string SvnLibraryVersion()
{
    const svn_version_t* version = svn_client_version();
    return std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
           std::to_string(version->patch);
}

} // namespace OrvoStore
