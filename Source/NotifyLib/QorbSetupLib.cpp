// The setup-notification library: a shared library the setup program carries as a ZIP resource,
// unpacks into the resource sub-folder of the running setup
// (TEMP/~OrvoStoreSetup/Resource/<type>_<release>/) and loads anew for every notification.
//
// Its one export records each notification as one line appended to "notifications.log" in the
// setup's log folder, TEMP/~OrvoStoreSetup/Log/, found from the library's own location (two
// folders up, then "Log/"), so the call needs nothing beyond its nine texts.
//
// Line format (UTF-8, one line per call, values separated by "; "):
//   program GUID; setup id; provider id; release; program name; version; language;
//   message; event
// that is, the nine arguments with the event (8th argument) moved to the end. Inside a value
// "\" is written "\\", ";" "\;", line feed "\n", carriage return "\r" and any other control
// character "\xHH", so a line always holds exactly nine values whatever the texts are.
// Lone surrogates in the UTF-16 input become U+FFFD.
//
// Several processes may notify at once: each line is written with a single write() on a file
// opened for appending while holding an exclusive flock, so lines never interleave.
// Thread-safe; never throws; a NULL argument counts as an empty text.
#include "Platform/UniqueFd.h"
#include "Base/TextEncoding.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kLogFileName = "notifications.log";
constexpr int kArgumentCount = 9;
constexpr int kEventArgument = 7;   // 0-based: the event is the 8th argument

// UTF-8 of a NUL-terminated UTF-16 text (NULL is empty); a lone surrogate becomes U+FFFD.
std::string ToUtf8(const char16_t* AText)
{
    if (!AText)
        return {};
    std::u16string text(AText);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;   // a valid pair
        else if (high || low)
            text[i] = 0xFFFD;
    }
    return OrvoStore::Utf16ToUtf8(text);
}

void AppendEscaped(std::string& ALine, const std::string& AValue)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : AValue) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': ALine += "\\\\"; break;
        case ';': ALine += "\\;"; break;
        case '\n': ALine += "\\n"; break;
        case '\r': ALine += "\\r"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                ALine += "\\x";
                ALine += kHex[u >> 4];
                ALine += kHex[u & 0x0F];
            } else {
                ALine += c;
            }
        }
    }
}

// The folder this library file lies in, with a trailing "/"; empty when unknown.
std::string OwnFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1);
}

// ".../~OrvoStoreSetup/Resource/<type>_<release>/" -> ".../~OrvoStoreSetup/Log/".
std::string LogFolderFor(const std::string& ALibraryFolder)
{
    std::string folder = ALibraryFolder;
    for (int up = 0; up < 2; ++up) {
        folder.pop_back();   // the trailing "/"
        const auto slash = folder.rfind('/');
        if (slash == std::string::npos)
            return {};
        folder.erase(slash + 1);
    }
    return folder + "Log/";
}

bool WriteAll(int AFd, const std::string& ABytes)
{
    std::size_t written = 0;
    while (written < ABytes.size()) {
        const ssize_t n = ::write(AFd, ABytes.data() + written, ABytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

int AppendLine(const std::string& ALine)
{
    const std::string libraryFolder = OwnFolder();
    if (libraryFolder.empty())
        return 2;
    const std::string logFolder = LogFolderFor(libraryFolder);
    if (logFolder.empty())
        return 2;
    // The setup creates the log folder at start; recreate it (private) if it went away.
    if (::mkdir(logFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return 3;
    const std::string file = logFolder + kLogFileName;
    OrvoStore::Platform::TUniqueFd owner(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!owner.Valid())
        return 3;
    const int fd = owner.Get();
    int result = 0;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            result = 4;
            break;
        }
    }
    if (result == 0 && !WriteAll(fd, ALine))
        result = 4;
    ::flock(fd, LOCK_UN);
    if (owner.Close() != 0 && result == 0)
        result = 4;
    return result;
}

} // namespace

// Answers 0 when the line was written, non-zero otherwise (the caller ignores the result).
extern "C" __attribute__((visibility("default"))) int SendSetupNotify(
    const char16_t* AProgramGuid, const char16_t* ASetupId, const char16_t* AProviderId,
    const char16_t* ARelease, const char16_t* AProgramName, const char16_t* AVersion,
    const char16_t* ALanguage, const char16_t* AEvent, const char16_t* AMessage) noexcept
{
    try {
        const char16_t* const values[kArgumentCount] = {AProgramGuid, ASetupId, AProviderId, ARelease,
                                                        AProgramName, AVersion, ALanguage, AEvent, AMessage};
        std::string line;
        bool first = true;
        auto add = [&](int AIndex) {
            if (!first)
                line += "; ";
            first = false;
            AppendEscaped(line, ToUtf8(values[AIndex]));
        };
        for (int i = 0; i < kArgumentCount; ++i)
            if (i != kEventArgument)
                add(i);
        add(kEventArgument);
        line += '\n';
        return AppendLine(line);
    } catch (...) {
        return 1;
    }
}
