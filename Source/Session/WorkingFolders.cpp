#include "Session/WorkingFolders.h"

#include "Platform/SystemPaths.h"
#include "Session/StartupContext.h"
#include "Utils/FileTree.h"
#include "Base/TextUtils.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

std::string Created(const std::string& folder)
{
    ForceFolder(folder);
    return folder;
}

std::string TypeAndRelease(std::int64_t release)
{
    return std::to_string(Startup().GetTypeSetup()) + "_" + std::to_string(release);
}

std::string ProgramFile()
{
    const auto& ctx = Startup();
    return ctx.ExecutableFile.empty() ? Platform::ExecutablePath() : ctx.ExecutableFile;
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

std::string GetCacheSetupDir()
{
    return GetCacheRoot() + TypeAndRelease(Startup().MasterApp.Id_RilascioOrvoStore) + "/";
}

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
        return Platform::SysDrive() + "Orvo/SETUP/" + ctx.MasterApp.ProgramName + "/";
    return GetSetupPath();
}

std::string GetSetupDataFilesDir() { return GetBootPath() + "DataFiles/"; }
std::string GetUtilityDir() { return GetBootPath() + "Utility/"; }
std::string GetUtilityInfoFile() { return GetUtilityDir() + "Utility.info"; }
std::string GetConfigStoreFile() { return Platform::SysDrive() + "Orvo/_ConfigStore/Config.ini"; }

std::string GetLogFile() { return GetLogDir() + Startup().MasterApp.ProgramName + ".aclog"; }
std::string GetFallbackLogFile() { return GetLogFile() + "2"; }

std::string GetStartMarkerFile() { return GetResourceDir() + ProgramBaseName() + Startup().MasterApp.IDLicenza; }
std::string GetTempCopyFile() { return GetResourceSetupDir() + ProgramFileName(); }
std::string NewLanguageLibraryFile() { return GetResourceDir() + ProgramBaseName() + NewGUIDString() + "_lng.DLL"; }

std::string GetPackageDescriptionFile()
{
    const auto& master = Startup().MasterAppAtStart;
    return GetCacheSetupDir() + master.Nome + "_" + std::to_string(master.Id_RilascioOrvoStore) + ".info";
}

std::string ProgramFileName() { return fs::path(ProgramFile()).filename().string(); }
std::string ProgramBaseName() { return fs::path(ProgramFile()).stem().string(); }

bool DeleteCacheSetupDir()
{
    const std::string folder = GetCacheSetupDir();
    return !fs::exists(folder) || DeleteFolderTree(folder);
}

bool DeleteResourceDir()
{
    const std::string folder = GetOrvoTempRoot() + "Resource/";
    return !fs::exists(folder) || DeleteFolderTree(folder);
}

} // namespace OrvoStore
