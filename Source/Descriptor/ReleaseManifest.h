#pragma once
// The release manifest of an application's Subversion content: which revision makes which
// release, until when the maker vouches for it, and the SHA-256 of every file at that revision.
// The maker writes it with `orvostore-pack --sign-release` and publishes it, with its signature
// file, on the download server at "/OrvoStore/Manifest/<program>_<family key>_<release>.manifest".
//
//   OrvoStore-Manifest: 1
//   Url: <repository URL>
//   Revision: <revision>
//   Release: <release number>
//   ValidoFino: YYYY-MM-DDTHH:MM:SSZ
//   Downgrade: 1          (only when this release may replace a newer one installed)
//   File: <sha256, 64 lower-case hexadecimal> <path relative to the URL, "/"-separated>
//   ...
//
// Pure data work; any thread.
#include <cstdint>
#include <ctime>
#include <map>
#include <string>

namespace OrvoStore {

class TAppInfo;

struct TReleaseManifest {
    std::string Url;
    int Revision = 0;
    std::int64_t Release = 0;
    std::string ValidUntil;               // as written
    std::time_t ValidEnd = 0;             // the same as a time
    bool Downgrade = false;               // the maker lets this release replace a newer one
    std::map<std::string, std::string> Files; // relative path -> digest
};

// The manifest's text; raises EAcException for a path with a line break or leading "/".
std::string WriteReleaseManifest(const TReleaseManifest& AManifest);
// Reads a manifest; false with AError naming the first line that is not one.
bool ParseReleaseManifest(const std::string& AText, TReleaseManifest& AManifest, std::string& AError);
// "<program>_<family key>_<release>.manifest" and its path below the download base.
std::string ReleaseManifestName(const TAppInfo& AAppInfo);
std::string ReleaseManifestPath(const TAppInfo& AAppInfo);

} // namespace OrvoStore
