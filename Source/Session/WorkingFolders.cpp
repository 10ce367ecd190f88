/*
 * Builds the paths of the setup's working folders and files: those under the per-user temporary
 * root, the setup and boot folders, and the log files. Folders under the root pass through
 * PrivateFolder, which walks down from the root and has Platform::EnsurePrivateFolder check or
 * create each level. As a result, every call of a "created" builder rechecks the whole chain. The
 * forms without a context take their values from Startup() and belong to the main thread.
 */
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
    // lstat on the name without its trailing "/" so that a link is seen as an entry and not
    // followed.
    return lstat(ExcludeTrailingPathDelimiter(path).c_str(), &st) == 0;
}

// Every folder from the temporary root down to `folder`, each one a folder private to this user
// and never a link (see Platform::EnsurePrivateFolder): created when `create` is set, otherwise
// checked as far as they exist. Raises EOSError. Checking each level from the top means that no
// other user can have placed anything below a folder that passed.
std::string PrivateFolder(const std::string& folder, bool create)
{
    const std::string root = GetOrvoTempRoot();
    // A folder whose text does not start with the root is refused before anything is created.
    if (folder.compare(0, root.size(), root) != 0)
        throw EOSError("refusing to use " + folder + ": it is not inside " + root);
    std::string path = root;
    std::size_t start = root.size();
    // For root + "Cache/0_5/", the root, root + "Cache/" and root + "Cache/0_5/" are each ensured,
    // after which start reaches the end. With create unset, the walk stops at the first missing
    // level, since nothing below it exists.
    for (;;) {
        if (!create && !Exists(path))
            break;
        Platform::EnsurePrivateFolder(path);
        if (start >= folder.size())
            break;
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        // Each component passes CheckedFileName before it is added, and the next level is built
        // from the checked text.
        path += CheckedFileName(folder.substr(start, end - start), "temporary folder") + "/";
        start = end + 1;
    }
    // Returns the folder as given, not the rebuilt path.
    return folder;
}

std::string Created(const std::string& folder) { return PrivateFolder(folder, true); }

std::string ProgramFile()
{
    const auto& ctx = Startup();
    // Reads Startup(), so main thread only; an empty ExecutableFile falls back to the platform's
    // executable path.
    return ctx.ExecutableFile.empty() ? Platform::ExecutablePath() : ctx.ExecutableFile;
}

std::string TypeAndRelease(const TJobContext& AContext, std::int64_t release)
{
    // E.g. type 1 and release 42 give "1_42".
    return std::to_string(AContext.TypeSetup) + "_" + std::to_string(release);
}

std::string CacheSetupDirName(const TJobContext& AContext)
{
    // Only the name: callers decide whether to create, check or delete it.
    return GetOrvoTempRoot() + "Cache/" + TypeAndRelease(AContext, AContext.MasterApp.Id_RilascioOrvoStore) + "/";
}

// The start-up object's values now, for the forms without a context (main thread).
TJobContext StartupValues() { return JobContextOf(Startup()); }

} // namespace

std::string GetOrvoTempRoot() { return Platform::TempFolder() + "~OrvoStoreSetup/"; }
std::string GetCacheRoot() { return Created(GetOrvoTempRoot() + "Cache/"); }
std::string GetLogDir() { return Created(GetOrvoTempRoot() + "Log/"); }
std::string GetResourceDir() { return Created(GetOrvoTempRoot() + "Resource/"); }

std::string GetResourceSetupDir(const TJobContext& AContext)
{
    // Uses the master at start, so a master replaced by the chooser leaves the resource folder
    // where it was; the cache folder follows the current master.
    return Created(GetResourceDir() + TypeAndRelease(AContext, AContext.MasterAppAtStart.Id_RilascioOrvoStore) + "/");
}

std::string GetSvnConfigDir(const TJobContext& AContext) { return GetResourceSetupDir(AContext) + ".config/"; }

std::string GetCacheSetupDir(const TJobContext& AContext) { return PrivateFolder(CacheSetupDirName(AContext), false); }

std::string GetSetupPath(const TJobContext& AContext)
{
    const TCommandLine& cl = AContext.CommandLine;
    // The temporary copy takes the folder it was started for from its first parameter.
    if (cl.IsTempCopy() && !cl.Parameters().empty())
        return IncludeTrailingPathDelimiter(cl.Parameters().front());
    return IncludeTrailingPathDelimiter(fs::path(AContext.ExecutableFile).parent_path().string());
}

std::string GetBootPath(const TJobContext& AContext)
{
    const TCommandLine& cl = AContext.CommandLine;
    if (cl.IsCreateBoot() && !cl.IsCreateMaster())
        return Platform::SysDrive() + "Orvo/SETUP/" + CheckedFileName(AContext.MasterApp.ProgramName, "AppProgramName") +
               "/";
    return GetSetupPath(AContext);
}

std::string GetSetupDataFilesDir() { return GetBootPath(StartupValues()) + "DataFiles/"; }
std::string GetUtilityDir(const TJobContext& AContext) { return GetBootPath(AContext) + "Utility/"; }
std::string GetUtilityInfoFile(const TJobContext& AContext) { return GetUtilityDir(AContext) + "Utility.info"; }
std::string GetConfigStoreFile() { return SharedConfigFile(); }

std::string GetLogFile(const TJobContext& AContext)
{
    return GetLogDir() + CheckedFileName(AContext.MasterApp.ProgramName + ".aclog", "AppProgramName");
}
// E.g. "Setup.aclog" gives "Setup.aclog2" in the same folder.
std::string GetFallbackLogFile(const TJobContext& AContext) { return GetLogFile(AContext) + "2"; }

std::string GetStartMarkerFile()
{
    return GetResourceDir() + CheckedFileName(ProgramBaseName() + Startup().MasterApp.IDLicenza, "Id_Licenza");
}
std::string GetTempCopyFile()
{
    return GetResourceSetupDir(StartupValues()) + fs::path(ProgramFile()).filename().string();
}
std::string NewLanguageLibraryFile() { return GetResourceDir() + ProgramBaseName() + NewGUIDString() + "_lng.DLL"; }

std::string GetPackageDescriptionFile()
{
    const auto& master = Startup().MasterAppAtStart;
    return GetCacheSetupDir(StartupValues()) + CheckedFileName(master.Nome + "_" + std::to_string(master.Id_RilascioOrvoStore) + ".info", "Nome");
}

std::string ProgramFileName(const TJobContext& AContext) { return fs::path(AContext.ExecutableFile).filename().string(); }
std::string ProgramBaseName() { return fs::path(ProgramFile()).stem().string(); }

void EnsureWorkingFolders()
{
    const TJobContext context = StartupValues();
    // GetLogDir checks or creates the root first, before the cache and resource chains.
    GetLogDir();
    Created(CacheSetupDirName(context));
    GetResourceSetupDir(context);
}

void RemoveFoundSvnConfig()
{
    const std::string config = GetSvnConfigDir(StartupValues());
    const std::string entry = ExcludeTrailingPathDelimiter(config);
    std::error_code ec;
    // symlink_status with an error code: a link is removed as an entry and never followed into its
    // target, and a missing entry counts as removed.
    const fs::file_status status = fs::symlink_status(entry, ec);
    const bool removed = !fs::exists(status) ||
                         (fs::is_directory(status) ? DeleteFolderTree(config) : fs::remove(entry, ec));
    if (!removed)
        throw EOSError("cannot remove the old Subversion configuration " + config);
}

bool DeleteCacheSetupDir(const TJobContext& AContext)
{
    const std::string folder = CacheSetupDirName(AContext);
    return !fs::exists(folder) || DeleteFolderTree(folder);
}

bool DeleteResourceDir()
{
    // Built without Created, so deleting does not first create or check the folder.
    const std::string folder = GetOrvoTempRoot() + "Resource/";
    return !fs::exists(folder) || DeleteFolderTree(folder);
}

} // namespace OrvoStore
