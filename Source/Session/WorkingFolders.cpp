#include "Session/WorkingFolders.h"

#include "Descriptor/ConfigProxyStore.h"

#include "Platform/SystemPaths.h"
#include "Session/StartupContext.h"
#include "Base/Exceptions.h"
#include "Utils/FileTree.h"
#include "Utils/SafeFileName.h"
#include "Base/TextUtils.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return lstat(ExcludeTrailingPathDelimiter(path).c_str(), &st) == 0;
}

// Every folder from the temporary root down to `folder`, each one a folder private to this user
// and never a link (see Platform::EnsurePrivateFolder): created when `create` is set, otherwise
// checked as far as they exist. Raises EOSError. Checking each level from the top means that no
// other user can have placed anything below a folder that passed.
std::string PrivateFolder(const std::string& folder, bool create)
{
    const std::string root = GetOrvoTempRoot();
    if (folder.compare(0, root.size(), root) != 0)
        throw EOSError("refusing to use " + folder + ": it is not inside " + root);
    std::string path = root;
    std::size_t start = root.size();
    for (;;) {
        if (!create && !Exists(path))
            break;
        Platform::EnsurePrivateFolder(path);
        if (start >= folder.size())
            break;
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        path += CheckedFileName(folder.substr(start, end - start), "temporary folder") + "/";
        start = end + 1;
    }
    return folder;
}

std::string Created(const std::string& folder) { return PrivateFolder(folder, true); }

std::string TypeAndRelease(std::int64_t release)
{
    return std::to_string(Startup().GetTypeSetup()) + "_" + std::to_string(release);
}

std::string ProgramFile()
{
    const auto& ctx = Startup();
    return ctx.ExecutableFile.empty() ? Platform::ExecutablePath() : ctx.ExecutableFile;
}

std::string CacheSetupDirName()
{
    return GetOrvoTempRoot() + "Cache/" + TypeAndRelease(Startup().MasterApp.Id_RilascioOrvoStore) + "/";
}

} // namespace

std::string GetOrvoTempRoot() { return Platform::TempFolder() + "~OrvoStoreSetup/"; }
std::string GetCacheRoot() { return Created(GetOrvoTempRoot() + "Cache/"); }
std::string GetLogDir() { return Created(GetOrvoTempRoot() + "Log/"); }
std::string GetResourceDir() { return Created(GetOrvoTempRoot() + "Resource/"); }

std::string GetResourceSetupDir()
{
    return Created(GetResourceDir() + TypeAndRelease(Startup().MasterAppAtStart.Id_RilascioOrvoStore) + "/");
}

std::string GetSvnConfigDir() { return GetResourceSetupDir() + ".config/"; }

std::string GetCacheSetupDir() { return PrivateFolder(CacheSetupDirName(), false); }

std::string GetSetupPath()
{
    const auto& ctx = Startup();
    if (ctx.CommandLine.IsTempCopy() && !ctx.CommandLine.Parameters().empty())
        return IncludeTrailingPathDelimiter(ctx.CommandLine.Parameters().front());
    return IncludeTrailingPathDelimiter(fs::path(ProgramFile()).parent_path().string());
}

std::string GetBootPath()
{
    const auto& ctx = Startup();
    if (ctx.CommandLine.IsCreateBoot() && !ctx.CommandLine.IsCreateMaster())
        return Platform::SysDrive() + "Orvo/SETUP/" + CheckedFileName(ctx.MasterApp.ProgramName, "AppProgramName") + "/";
    return GetSetupPath();
}

std::string GetSetupDataFilesDir() { return GetBootPath() + "DataFiles/"; }
std::string GetUtilityDir() { return GetBootPath() + "Utility/"; }
std::string GetUtilityInfoFile() { return GetUtilityDir() + "Utility.info"; }
std::string GetConfigStoreFile() { return SharedConfigFile(); }

std::string GetLogFile()
{
    return GetLogDir() + CheckedFileName(Startup().MasterApp.ProgramName + ".aclog", "AppProgramName");
}
std::string GetFallbackLogFile() { return GetLogFile() + "2"; }

std::string GetStartMarkerFile()
{
    return GetResourceDir() + CheckedFileName(ProgramBaseName() + Startup().MasterApp.IDLicenza, "Id_Licenza");
}
std::string GetTempCopyFile() { return GetResourceSetupDir() + ProgramFileName(); }
std::string NewLanguageLibraryFile() { return GetResourceDir() + ProgramBaseName() + NewGUIDString() + "_lng.DLL"; }

std::string GetPackageDescriptionFile()
{
    const auto& master = Startup().MasterAppAtStart;
    return GetCacheSetupDir() + CheckedFileName(master.Nome + "_" + std::to_string(master.Id_RilascioOrvoStore) + ".info", "Nome");
}

std::string ProgramFileName() { return fs::path(ProgramFile()).filename().string(); }
std::string ProgramBaseName() { return fs::path(ProgramFile()).stem().string(); }

void EnsureWorkingFolders()
{
    GetLogDir();
    Created(CacheSetupDirName());
    GetResourceSetupDir();
}

void RemoveFoundSvnConfig()
{
    const std::string config = GetSvnConfigDir();
    const std::string entry = ExcludeTrailingPathDelimiter(config);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(entry, ec);
    const bool removed = !fs::exists(status) ||
                         (fs::is_directory(status) ? DeleteFolderTree(config) : fs::remove(entry, ec));
    if (!removed)
        throw EOSError("cannot remove the old Subversion configuration " + config);
}

bool DeleteCacheSetupDir()
{
    const std::string folder = CacheSetupDirName();
    return !fs::exists(folder) || DeleteFolderTree(folder);
}

bool DeleteResourceDir()
{
    const std::string folder = GetOrvoTempRoot() + "Resource/";
    return !fs::exists(folder) || DeleteFolderTree(folder);
}

} // namespace OrvoStore
