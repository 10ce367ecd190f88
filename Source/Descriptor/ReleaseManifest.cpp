/*
 * Writes and reads the line-based release manifest: a fixed first line, then "name: value" fields,
 * with one File line per path. The writer emits the fields in a fixed order and the files in map
 * order. The parser accepts any field order and blank lines, stops at the first bad line, and
 * requires Revision, Release and ValidoFino. The name helpers derive the manifest name from the
 * application's data file name.
 */
#include "Descriptor/ReleaseManifest.h"

#include "Base/Exceptions.h"
#include "Base/TextUtils.h"
#include "Descriptor/AppInfo.h"
#include "Descriptor/MakerSignature.h"

#include <sstream>

namespace OrvoStore {
namespace {

// This must be the first non-blank line. The parser rejects any other line before it.
constexpr const char* Magic = "OrvoStore-Manifest: 1";

// Only 64 lower-case hexadecimal digits pass, so an upper-case digest is refused.
bool IsDigest(const std::string& AText)
{
    if (AText.size() != 64)
        return false;
    for (const char c : AText)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool ParseNumber(const std::string& AText, long long AMin, long long AMax, long long& AValue)
{
    if (AText.empty() || AText.size() > 19)
        return false;
    // Only plain decimal digits pass, with no sign or spaces, so "-1", "+5" and " 5" all fail
    // before conversion.
    for (const char c : AText)
        if (c < '0' || c > '9')
            return false;
    AValue = std::stoll(AText);
    return AValue >= AMin && AValue <= AMax;
}

} // namespace

std::string WriteReleaseManifest(const TReleaseManifest& AManifest)
{
    // ValidUntil is written as stored, not formatted from ValidEnd. Downgrade appears only when it
    // is set, so a manifest without it parses back as false.
    std::string text = std::string(Magic) + "\nUrl: " + AManifest.Url + "\nRevision: " +
                       std::to_string(AManifest.Revision) + "\nRelease: " + std::to_string(AManifest.Release) +
                       "\nValidoFino: " + AManifest.ValidUntil + "\n" + (AManifest.Downgrade ? "Downgrade: 1\n" : "");
    for (const auto& [path, digest] : AManifest.Files) {
        // Each file becomes its own line and the parser refuses a leading slash, so such a path
        // could not be read back. A space is allowed because the reader splits at the first blank
        // only.
        if (path.empty() || path.front() == '/' || path.find_first_of("\r\n") != std::string::npos)
            throw EAcException("A path the manifest cannot hold: " + path);
        text += "File: " + digest + " " + path + "\n";
    }
    return text;
}

bool ParseReleaseManifest(const std::string& AText, TReleaseManifest& AManifest, std::string& AError)
{
    // The output is reset first, so a failed parse never leaves fields from an earlier manifest.
    AManifest = {};
    AError.clear();
    std::istringstream in(AText);
    std::string line;
    int number = 0;
    bool magic = false, revision = false, release = false, validity = false;
    auto fail = [&](const std::string& AWhat) {
        AError = "line " + std::to_string(number) + ": " + AWhat;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // A trailing CR is stripped so that CRLF text parses the same as LF text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!magic) {
            if (line != Magic)
                return fail("not a release manifest");
            magic = true;
            continue;
        }
        // The first ": " separates name and value; any later ": " stays in the value.
        const auto colon = line.find(": ");
        if (colon == std::string::npos)
            return fail("no \"name: value\"");
        const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
        long long n = 0;
        if (name == "File") {
            const auto blank = value.find(' ');
            // The digest ends at the first space and the rest, spaces included, is the path:
            // "File: <hash> a b.txt" gives the path "a b.txt".
            const std::string digest = value.substr(0, blank == std::string::npos ? value.size() : blank);
            const std::string path = blank == std::string::npos ? std::string() : value.substr(blank + 1);
            if (!IsDigest(digest) || path.empty() || path.front() == '/')
                return fail("not \"File: <sha256> <path>\"");
            // A repeated path keeps its last digest, just as a repeated scalar field overwrites
            // the earlier value.
            AManifest.Files[path] = digest;
        } else if (name == "Url") {
            AManifest.Url = value;
        } else if (name == "Revision") {
            if (!ParseNumber(value, 1, 2147483647, n))
                return fail("not a revision");
            AManifest.Revision = static_cast<int>(n);
            revision = true;
        } else if (name == "Release") {
            if (!ParseNumber(value, 0, 9223372036854775807LL, n))
                return fail("not a release number");
            AManifest.Release = n;
            release = true;
        } else if (name == "ValidoFino") {
            if (!ParseUtcTime(value, AManifest.ValidEnd))
                return fail("not a time \"YYYY-MM-DDTHH:MM:SSZ\"");
            // The text is kept as written next to the parsed ValidEnd, so writing the manifest
            // again reproduces it.
            AManifest.ValidUntil = value;
            validity = true;
        } else if (name == "Downgrade") {
            if (value != "0" && value != "1")
                return fail("Downgrade is 0 or 1");
            AManifest.Downgrade = value == "1";
        } else {
            return fail("unknown field " + name);
        }
    }
    // Url and Downgrade are optional. A text with no non-blank line fails here, with no line
    // number.
    if (!magic || !revision || !release || !validity) {
        AError = "Revision, Release and ValidoFino are required";
        return false;
    }
    return true;
}

std::string ReleaseManifestName(const TAppInfo& AAppInfo)
{
    std::string name = AAppInfo.NameDataFile();
    const std::string suffix = ".data";
    // Only a trailing ".data" is removed: "Prog_X_5.data" becomes "Prog_X_5.manifest". A name that
    // is exactly ".data" keeps it and becomes ".data.manifest".
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name + ".manifest";
}

std::string ReleaseManifestPath(const TAppInfo& AAppInfo) { return "/OrvoStore/Manifest/" + ReleaseManifestName(AAppInfo); }

} // namespace OrvoStore
