#include "Utils/SystemQueries.h"

#include "Platform/OsError.h"
#include "Platform/SystemInfo.h"
#include "Platform/SystemPaths.h"
#include "Utils/CancelHelpers.h"
#include "Base/Exceptions.h"
#include "Utils/ScreenInfo.h"
#include "Base/TextUtils.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

std::atomic<bool> ForceConnection{false};

struct TLanguageCodes {
    const char* Code;
    std::initializer_list<std::uint32_t> Ids;
};

const TLanguageCodes LanguageTable[] = {
    {"IT", {0x410, 0x810}},
    {"EN", {0xC09, 0x1009, 0x2409, 0x4009, 0x1809, 0x2009, 0x4409, 0x1409, 0x3409, 0x4809, 0x1C09,
            0x2C09, 0x809, 0x409, 0x3009}},
    {"FR", {0x80C, 0xC0C, 0x40C, 0x140C, 0x180C, 0x100C}},
    {"DE", {0xC07, 0x407, 0x1407, 0x1007, 0x807}},
    {"ES", {0x2C0A, 0x400A, 0x340A, 0x240A, 0x140A, 0x1C0A, 0x300A, 0x440A, 0x100A, 0x480A, 0x80A,
            0x4C0A, 0x180A, 0x3C0A, 0x280A, 0x500A, 0xC0A, 0x40A, 0x540A, 0x380A, 0x200A}},
    {"PTB", {0x416, 0x816}},
};

} // namespace

void SetForceConnection(bool force) { ForceConnection = force; }
bool IsForceConnection() { return ForceConnection; }

bool IsInternetConnected()
{
    if (ForceConnection)
        return true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (Platform::HasNetworkConnection())
            return true;
    }
    return false;
}

bool ConnectedOrCancel(const TACstCancelEvent& onCancel)
{
    if (IsInternetConnected())
        return true;
    CancelWith(nullptr, TOpCancel::opcNoConnected, onCancel);
    return false;
}

bool DiskFreeSpace(const std::string& folder, std::int64_t& bytes)
{
    bytes = -1;
    std::int64_t available = 0;
    if (folder.empty() || !Platform::DiskFreeBytes(WithOneTrailingSlash(folder), available))
        return false;
    bytes = available;
    return true;
}

bool IsNetworkDrive(const std::string& path) { return Platform::IsNetworkPath(path); }

bool IsDriveRoot(const std::string& path)
{
    return !path.empty() && Platform::IsMountRoot(WithOneTrailingSlash(path));
}

std::string TempFolder() { return Platform::TempFolder(); }

std::string UsersFolder()
{
    // Only a whole folder name is the user's: a short user name inside other names stays.
    const std::string user = Platform::UserName();
    std::string result;
    for (const fs::path& part : fs::path(Platform::HomeFolder())) {
        const std::string name = part.string();
        if (name.empty() || (!user.empty() && SameText(name, user)))
            continue;
        if (name == "/") {
            result.assign(1, '/');
            continue;
        }
        result += name;
        result += '/';
    }
    return result.empty() ? std::string("/") : result;
}

std::string ShortToLongFileName(const std::string& path)
{
    const std::string resolved = Platform::ResolvedPath(path);
    if (resolved.empty())
        throw EConvertError("Error ShortToLongFileName");
    return resolved;
}

std::string LastErrorText() { return Platform::LastErrorText(); }

bool IsInUsersFolder(const std::string& path) { return TextPos(UsersFolder(), path) != std::string::npos; }

std::string WindowsDrive() { return Platform::SysDrive(); }

std::string LanguageCodeOfId(std::uint32_t languageId)
{
    for (const TLanguageCodes& entry : LanguageTable)
        for (std::uint32_t id : entry.Ids)
            if (id == languageId)
                return entry.Code;
    return "EN";
}

std::string SystemLanguageCode() { return LanguageCodeOfId(Platform::SystemLanguageId()); }

int WindowsVersionIndex() { return UnknownWindowsVersion; }
int ServicePackNumber() { return 0; }
std::string OsVersionText() { return Platform::OsPrettyName(); }
std::string Is64BitWindowsText() { return Platform::Is64BitSystem() ? "TRUE" : "FALSE"; }
bool IsWin10OrLater() { return true; }
bool IsWinNT51() { return false; }
bool IsWinNT52() { return false; }

bool AllMonitorsAt96Dpi(int& count)
{
    count = 0;
    try {
        TGKScreenInfo screens;
        count = screens.MonitorCount();
        for (int i = 0; i < count; ++i)
            if (screens.GetMonitorDPI(i) != 96)
                return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace OrvoStore
