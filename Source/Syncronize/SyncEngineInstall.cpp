// The install-folder side of the sync engine: choosing between install, update and repair,
// switching a new release in, copying the files of the cache working copy and removing an
// installation. The steps that complete an installation are in SyncEngineSteps.cpp.
#include "Syncronize/SyncEngine.h"

#include "Base/UiText.h"

#include "Descriptor/DescriptorChecks.h"
#include "Platform/ConfinedFolder.h"
#include "Platform/FrontEnd.h"
#include "Platform/NetworkShare.h"
#include "Platform/SystemPaths.h"
#include "Platform/TrustedPath.h"
#include "Platform/UniqueFd.h"
#include "Session/SetupLog.h"
#include "Platform/TestStopPoint.h"
#include "Syncronize/AppRegistry.h"
#include "Syncronize/FilesInfo.h"
#include "Syncronize/InstallFileCopy.h"
#include "Syncronize/ReleaseTrust.h"
#include "Syncronize/StagedRelease.h"
#include "Syncronize/StarMenuInfo.h"
#include "Syncronize/UninstallInfo.h"
#include "Base/Exceptions.h"
#include "Utils/FileTree.h"
#include "Utils/MessageBox.h"
#include "Utils/SafeFileName.h"
#include "Base/TextUtils.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

// The user's text when an uninstallation refuses to start; the reason follows it.
constexpr const char* kUninstallInfoDamaged =
    "Impossibile disinstallare: le informazioni di installazione sono danneggiate.\r\n";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string ParentOf(const std::string& rel)
{
    const std::size_t at = rel.rfind('/');
    return at == std::string::npos ? std::string() : rel.substr(0, at);
}

} // namespace

bool TSyncEngine::InstallDirHasFiles() const
{
    std::error_code ec;
    const std::string folder = FAppInfo.InstallDir();
    return fs::is_directory(folder, ec) && !fs::is_empty(folder, ec);
}

bool TSyncEngine::AllInfoFilesInstalled() const
{
    return IsFile(FAppInfo.AppFilesInfoName(false)) && IsFile(FAppInfo.AppInstallInfoName(false)) &&
           IsFile(FAppInfo.AppUpdateInfoName(false));
}

bool TSyncEngine::IsSameAppInstalled() const { return FAppInfo.AppIsEqualProductVers(); }

TWantedRun TSyncEngine::WantedRun(TSyncOp ARequested) const
{
    TWantedRun wanted;
    wanted.Requested = ARequested;
    wanted.Release = FAppInfo.DatiApp.Id_RilascioOrvoStore;
    wanted.IsMaster = FAppInfo.IsMaster;
    wanted.IsModify = FContext->IsModify();
    wanted.BootCreating = FBootCreating;
    wanted.FromBoot = FIsInstallBoot;
    wanted.WebPackageUpdates = FContext->IsWebCDAvailable && !FContext->IsUpdateByWebCD;
    wanted.VerifiesReleases = SetupVerifiesReleases();
    return wanted;
}

TInstalledFacts TSyncEngine::InstalledFacts(const TWantedRun& AWanted) const
{
    TInstalledFacts facts;
    if (AWanted.Requested == TSyncOp::sncopInstall) {
        if (AWanted.BootCreating)
            return facts;
        facts.InstallDirHasFiles = InstallDirHasFiles();
        if (!facts.InstallDirHasFiles)
            return facts;
    }
    facts.InfoFilesPresent = AllInfoFilesInstalled();
    if (NeedsSameApplication(facts, AWanted))
        facts.SameApplication = IsSameAppInstalled();
    if (NeedsInstalledRelease(facts, AWanted)) {
        TAppInfo installed;
        if (installed.LoadFromFile(FAppInfo.AppInstallInfoName(false))) {
            facts.Release = installed.DatiApp.Id_RilascioOrvoStore;
            facts.VersionText = installed.RegProductVers();
        }
    }
    return facts;
}

void TSyncEngine::RefuseNewerInstalled(const std::string& AInstalledVersion)
{
    ShowMessageBox(FormatText(Tr("SyncEngine", "L'Applicazione installata nel PC \"v. %s\" è più aggiornata "
                                               "rispetto a quella che si sta per installare \"v. %s\"."),
                              {AInstalledVersion, FAppInfo.RegProductVers()}) +
                       "\r\n\r\n" + Tr("SyncEngine", "OPERAZIONE INTERROTTA!!!"),
                   CaptionAttenzione, Platform::MB_ICONWARNING | Platform::MB_OK);
    bool cancel = true;
    TOpCancel reason = TOpCancel::opcStop;
    DoCancel(cancel, reason, nullptr);
}

void TSyncEngine::Install() { Run(TSyncOp::sncopInstall); }

void TSyncEngine::Update() { Run(TSyncOp::sncopUpdate); }

void TSyncEngine::Run(TSyncOp ARequested)
{
    if (ARequested == TSyncOp::sncopInstall)
        FSyncOp = TSyncOp::sncopInstall;
    TOperationChoice choice;
    std::string installedVersion;
    std::int64_t installedRelease = 0;
    try {
        const TWantedRun wanted = WantedRun(ARequested);
        const TInstalledFacts installed = InstalledFacts(wanted);
        installedVersion = installed.VersionText;
        installedRelease = installed.Release.value_or(0);
        choice = DecideOperation(installed, wanted);
    } catch (const std::exception& e) {
        ReportError(e);
        return;
    }
    if (choice.Operation)
        FSyncOp = *choice.Operation;
    FIsInstallBoot = choice.FromBoot;
    switch (choice.Flow) {
    case TRunFlow::Install:
        RunInstallFlow();
        break;
    case TRunFlow::Update:
        RunUpdateFlow();
        break;
    case TRunFlow::RefuseNewerInstalled:
        RefuseNewerInstalled(installedVersion);
        break;
    case TRunFlow::SignedDowngradeOnly:
        if (!AllowSignedDowngrade(installedRelease))
            break;
        if (choice.FromBoot)
            RunInstallFlow();
        else
            RunUpdateFlow();
        break;
    case TRunFlow::NothingToDo:
        break;
    }
}

void TSyncEngine::RunInstallFlow()
{
    Log(stlgBeginInstall);
    try {
        bool ready = true;
        if (FIsInstallBoot) {
            if (FContext->IsWebCDAvailable) {
                ready = DownLoadFileBoot();
                if (ready)
                    RaiseBefore(OnInitProgressBar, 0, TrNoop("State", "Estrazione file in corso..."));
            }
            ready = ready && LoadFileBoot();
        }
        if (ready) {
            CreateSetupDir();
            SvnCheckout();
            CompleteInstall();
        }
    } catch (const std::exception& e) {
        ReportError(e);
    }
    EndOfRun(stlgEndInstall);
}

void TSyncEngine::RunUpdateFlow()
{
    Log(stlgBeginUpdate);
    try {
        CreateSetupDir();
        if (CreateSvnDir()) {
            SvnUpdate();
            CompleteInstall();
        }
    } catch (const std::exception& e) {
        ReportError(e);
    }
    EndOfRun(stlgEndUpdate);
}

namespace {

// Whether the install folder's copy of a file of the new revision must be written again in an
// update: it is missing or of another kind, the transfer wrote the cache's file (its time is
// not older than the mark laid down before the transfer), the old revision did not have it (a
// file of the user's with the same name gives way to the application's), or it is no longer
// what was put there (another size or time: the user changed it). The very same file under
// both names needs nothing.
// The two files are named by `ARel` below the folders open as ASourceFolder and ATargetFolder.
bool NeedsPut(int ASourceFolder, int ATargetFolder, const std::string& ARel, const timespec& AMark, bool AWasInstalled)
{
    struct stat source {}, target {};
    if (!AWasInstalled || fstatat(ASourceFolder, ARel.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstatat(ATargetFolder, ARel.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    if (source.st_dev == target.st_dev && source.st_ino == target.st_ino)
        return false;
    if ((source.st_mode & S_IFMT) != (target.st_mode & S_IFMT))
        return true;
    const timespec& t = source.st_mtim;
    if (t.tv_sec > AMark.tv_sec || (t.tv_sec == AMark.tv_sec && t.tv_nsec >= AMark.tv_nsec))
        return true;
    return S_ISREG(source.st_mode) &&
           (source.st_size != target.st_size || source.st_mtim.tv_sec != target.st_mtim.tv_sec ||
            source.st_mtim.tv_nsec != target.st_mtim.tv_nsec);
}

bool IsInstallInfoEntry(const std::string& ARel)
{
    constexpr const char* folder = ".InstallInfo/";
    return ARel.size() > std::strlen(folder) && SameText(ARel.substr(0, std::strlen(folder)), folder);
}

} // namespace

bool TSyncEngine::IsEngineWrittenInfo(const std::string& AName) const
{
    // What the engine wrote itself and never writes again: the archive of the working copy is
    // large and need not be copied byte by byte.
    return AName == "Update.info" || AName == InstallerCopyName(FAppInfo);
}

void TSyncEngine::SwitchInNewRelease()
{
    const std::string updater = SetupDirUpdater();
    TStagedRelease staged(FAppInfo.InstallDir());
    if (staged.SwitchBegun()) {
        // An earlier run was interrupted while it switched this release in: what is still
        // staged goes in now, nothing is staged again.
        staged.Resume();
    } else {
        staged.Open();
        TCopyMade made;
        try {
            CopyInstallFiles(staged.Stage(), true, made);
            PutInstallTree(staged.Stage(), updater, ".InstallInfo", TACstProgressEvent(), {}, false,
                           [this](const std::string& AName) { return IsEngineWrittenInfo(AName); });
            TFileList installed;
            try {
                LoadFileListForRemoval(FAppInfo.AppFilesInfoName(false), installed);
            } catch (const std::exception&) {
                // nothing is known to be installed: only free places are taken
            }
            staged.CheckPlaces([&installed](const std::string& ARel) {
                return installed.IndexOf(ARel) >= 0 || installed.IndexOf(ARel + "/") >= 0;
            });
        } catch (const std::exception& e) {
            made.Remove(staged.Stage(), FileList());
            staged.Close();
            if (dynamic_cast<const ESyncEngineException*>(&e))
                throw;
            const EOSError* os = dynamic_cast<const EOSError*>(&e);
            throw ESyncEngineException("Impossibile completare l'installazione!\r\n" + std::string(e.what()),
                                       os && IsDiskFullErrno(os->ErrorCode()) ? os->ErrorCode() : secInstallFailed);
        }
        RunScript("BeforeInstallFiles", "-BI", updater, updater, updater, ScriptContext(FAppInfo));
        staged.BeginSwitch();
    }
    const auto isInstallInfo = [](const std::string& ARel) {
        return SameText(ARel, ".InstallInfo") || IsInstallInfoEntry(ARel);
    };
    try {
        // The program first, then the old registration and the files the new release no
        // longer has, then the installation information, "Install.info" last: until it is
        // there the installed record is the old one.
        staged.SwitchIn([&](const std::string& ARel) { return !isInstallInfo(ARel); });
        Platform::TestStopPoint("files-put");
        UninstallCore(true, &FileList());
        staged.SwitchIn(isInstallInfo, ".InstallInfo/Install.info");
        RemoveStaleInstallFiles(staged.Install(), updater, ".InstallInfo");
    } catch (const std::exception& e) {
        if (dynamic_cast<const ESyncEngineException*>(&e))
            throw;
        throw ESyncEngineException(std::string("Impossibile salvare le informazioni di installazione!\r\n") + e.what(),
                                   secInstallFailed);
    }
    staged.Close();
}

bool TSyncEngine::SameAppFilesInstalled() const
{
    if (FSyncOp != TSyncOp::sncopUpdate && FSyncOp != TSyncOp::sncopRepair)
        return false;
    if (!IsFile(FAppInfo.AppFilesInfoName(false)))
        return false;
    try {
        return FAppInfo.AppIsEqualProductVers();
    } catch (const std::exception&) {
        return false;
    }
}

// Which files an update may leave alone: the mark laid down before its transfer, the list of
// the files installed, and the two folders open for the comparison.
struct TSyncEngine::TPutComparison {
    struct stat Mark {};
    TFileList Installed;
    Platform::TUniqueFd SourceFolder;
    Platform::TUniqueFd InstallFolder;

    bool NeedsPut(const std::string& ARel, const std::string& AKey) const
    {
        return OrvoStore::NeedsPut(SourceFolder.Get(), InstallFolder.Get(), ARel, Mark.st_mtim,
                                   Installed.IndexOf(AKey) >= 0);
    }
};

void TSyncEngine::TCopyMade::Clear()
{
    Folders.clear();
    Files.clear();
}

void TSyncEngine::TCopyMade::Remove(Platform::TConfinedFolder& ATarget, const TFileList& AList) const
{
    const auto relOf = [&AList](int AIndex) { return WithoutTrailingSlashes(std::string(AList.KeyAt(AIndex))); };
    for (auto it = Files.rbegin(); it != Files.rend(); ++it)
        ATarget.RemoveFile(relOf(*it));
    for (auto it = Folders.rbegin(); it != Folders.rend(); ++it)
        ATarget.RemoveEmptyFolder(relOf(*it));
}

std::unique_ptr<TSyncEngine::TPutComparison> TSyncEngine::ChangedFilesOnly(bool ASameApp)
{
    // An update writes only what its transfer changed; the mark is missing when there was no
    // transfer (a repair) or the cache came from elsewhere, and then every file is written.
    auto changed = std::make_unique<TPutComparison>();
    if (!ASameApp || FSyncOp != TSyncOp::sncopUpdate || lstat(TransferMarkName().c_str(), &changed->Mark) != 0 ||
        !S_ISREG(changed->Mark.st_mode))
        return nullptr;
    try {
        LoadFileListForRemoval(FAppInfo.AppFilesInfoName(false), changed->Installed);
    } catch (const std::exception&) {
        return nullptr;
    }
    changed->SourceFolder.Reset(open(SetupDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    changed->InstallFolder.Reset(open(FAppInfo.InstallDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!changed->SourceFolder.Valid() || !changed->InstallFolder.Valid())
        return nullptr;
    return changed;
}

void TSyncEngine::MakeInstallFolders(Platform::TConfinedFolder& ATarget, bool ASameApp, TCopyMade& AMade)
{
    TFileList& list = FileList();
    const std::string targetDir = ATarget.Root();
    for (int index = 0; index < list.Count(); ++index) {
        if (!list.IsDirAt(index))
            continue;
        const TFileListEntry entry = list[index];
        if (Trim(entry.Info.FileInfo).empty())
            continue;
        ForwardProgress(entry.Info);
        const std::string rel = WithoutTrailingSlashes(entry.Key);
        if (ASameApp && IsInstallInfoEntry(rel + "/"))
            continue;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(targetDir + rel, ec)))
            AMade.Folders.push_back(index);
        ATarget.MakeFolders(rel);
    }
}

bool TSyncEngine::PutInstallFile(Platform::TConfinedFolder& ATarget, const std::string& ASource, const std::string& ARel)
{
    std::error_code existsError;
    const bool existed = fs::exists(fs::symlink_status(ATarget.Root() + ARel, existsError));
    try {
        // The cache working copy is never written after the transfer, so its files can
        // simply get a second name in the install folder.
        PutInstallEntry(ATarget, ASource, ARel, true, true);
    } catch (const std::exception& first) {
        const EOSError* os = dynamic_cast<const EOSError*>(&first);
        const bool diskFull = os && IsDiskFullErrno(os->ErrorCode());
        if (!existed)
            ATarget.RemoveFile(ARel);
        try {
            if (diskFull)
                throw; // waiting frees no space
            Sleep(200);
            PutInstallEntry(ATarget, ASource, ARel, false, true);
        } catch (const std::exception& e) {
            const EOSError* last = dynamic_cast<const EOSError*>(&e);
            const bool full = last && IsDiskFullErrno(last->ErrorCode());
            if (!existed)
                ATarget.RemoveFile(ARel);
            throw ESyncEngineException("Impossibile completare l'installazione!\r\nFrom: " + ASource + "\r\nTo: " +
                                           FAppInfo.InstallDir() + ARel + "\r\n" + e.what(),
                                       full ? last->ErrorCode() : secInstallFailed);
        }
    }
    return !existed;
}

void TSyncEngine::CopyInstallFiles(Platform::TConfinedFolder& ATarget, bool ASameApp, TCopyMade& AMade)
{
    TFileList& list = FileList();
    RaiseBefore(OnInitInstallFile, list.Count(), TrNoop("State", "Installazione in corso file di programma..."));
    const std::string setupDir = SetupDir();
    ATarget.RemoveAbandonedFiles(); // an earlier copy that was killed half-way
    const std::unique_ptr<TPutComparison> changedOnly = ChangedFilesOnly(ASameApp);
    MakeInstallFolders(ATarget, ASameApp, AMade);
    for (int index = 0; index < list.Count(); ++index) {
        if (list.IsDirAt(index))
            continue;
        const TFileListEntry entry = list[index];
        if (Trim(entry.Info.FileInfo).empty())
            continue;
        const std::string rel = WithoutTrailingSlashes(entry.Key);
        // Over the same application the installation information (the repository's hooks with
        // it) is replaced as a whole after the old registration has gone, whose hooks are the
        // old ones.
        if (ASameApp && IsInstallInfoEntry(rel))
            continue;
        ForwardProgress(entry.Info);
        if (changedOnly && !changedOnly->NeedsPut(rel, entry.Key)) {
            Platform::TestStopPoint("copying");
            continue;
        }
        if (PutInstallFile(ATarget, setupDir + rel, rel))
            AMade.Files.push_back(index);
        Platform::TestStopPoint("copying");
    }
}

void TSyncEngine::Uninstall(bool AInInstalling)
{
    try {
        UninstallCore(AInInstalling);
    } catch (const std::exception& e) {
        ReportError(e);
        return;
    }
    if (AInInstalling)
        return;
    // The working copy kept for the next update of this installation has nothing left to update.
    try {
        CacheCopy().DiscardKept();
    } catch (const std::exception& e) {
        WriteLogError(FAppInfo.DatiApp.AppName(), std::string("Copia di lavoro conservata non rimossa: ") + e.what(), 0,
                      static_cast<int>(FSyncOp));
    }
}

bool TSyncEngine::ReadInstalledRecord(bool AInInstalling, TAppInfo& AInstalled, TFileList& AFiles)
{
    const std::string installInfo = FAppInfo.AppInstallInfoName(false);
    std::error_code statusError;
    if (!fs::exists(fs::symlink_status(installInfo, statusError)))
        return false; // nothing is installed in this folder
    // Everything the removal relies on is read and checked before anything is removed: a damaged
    // record ends the uninstallation with an error and the registration intact, so that it can
    // be retried or the application repaired by installing it again.
    try {
        // With root's rights a record that another user could have written is not believed:
        // it names the files to remove and the hooks to run.
        for (const std::string& record : {installInfo, FAppInfo.AppFilesInfoName(false)})
            if (const std::string reason = Platform::UntrustedReason(record); !reason.empty())
                throw EAcException(reason);
        if (!AInstalled.LoadFromFile(installInfo))
            throw EAcException("the installation record \"" + installInfo + "\" is damaged");
        CheckDatiAppNames(AInstalled.DatiApp);
    } catch (const std::exception& e) {
        if (AInInstalling)
            return false; // an unreadable record: nothing is known to remove; the new files replace it
        throw ESyncEngineException(std::string(kUninstallInfoDamaged) + e.what(), secUninstallInfoDamaged);
    }
    try {
        std::error_code ec;
        if (fs::is_directory(FAppInfo.InstallDir(), ec))
            Platform::TConfinedFolder(FAppInfo.InstallDir(), false).RemoveAbandonedFiles();
    } catch (const std::exception&) {
        // what is left of a killed copy does not stop the removal
    }
    // The folder the record was read from is the installation to remove, whatever folder the
    // record itself names.
    AInstalled.AppPath = ExcludeTrailingPathDelimiter(FAppInfo.InstallDir());
    try {
        LoadFileListForRemoval(AInstalled.AppFilesInfoName(false), AFiles);
    } catch (const std::exception& e) {
        const auto* engineError = dynamic_cast<const ESyncEngineException*>(&e);
        const int code = engineError && engineError->ErrorCode() ? engineError->ErrorCode() : secUninstallInfoDamaged;
        if (!AInInstalling)
            throw ESyncEngineException(std::string(kUninstallInfoDamaged) + e.what(), code);
        // Installing over it: the old files are left to be overwritten, the rest is replaced.
        WriteLogError(AInstalled.DatiApp.AppName(), e.what(), code, static_cast<int>(FSyncOp));
    }
    return true;
}

void TSyncEngine::RemoveAppEntries(const TAppInfo& AInstalled, const TScriptContext& AContext, bool AInInstalling)
{
    const std::string updater = AInstalled.InstallDirUpdater();
    DeleteAppRegistry(AInstalled);
    RunScript("UnRegisterApp", "-UA", updater, updater, updater, AContext);
    if (!AInInstalling)
        RunScript("BeforeUninstallFiles", "-BU", updater, updater, updater, AContext);
    TUninstallInfo(AInstalled.RegkeyUninstallName(), AInstalled.DatiApp.Is64bit, false).DeleteRegistry();
    TStarMenuInfo links = AppStarMenuInfo(AInstalled);
    if (AInstalled.DatiApp.CreateStartShortcut)
        links.DeleteAppLink();
    if (AInstalled.DatiApp.CreateDesktopShortcut)
        links.DeleteDesktopLink();
    if (AInstalled.DatiApp.ShareInstallDir) {
        std::string detail;
        Platform::UnshareFolder(AInstalled.ShareNetworkName(), detail);
    }
}

void TSyncEngine::UninstallCore(bool AInInstalling, const TFileList* AKeep)
{
    TAppInfo installed;
    TFileList files;
    if (!ReadInstalledRecord(AInInstalling, installed, files))
        return;
    if (!AInInstalling)
        FSyncOp = TSyncOp::sncopUninstall;
    RaiseBefore(OnInitUninstall, 0, TrNoop("State", "Inizio disinstallazione attendere..."));
    const TScriptContext context = ScriptContext(installed);
    const std::string updater = installed.InstallDirUpdater();
    const std::string ini = updater + InstallerHelperIni;
    if (IsFile(updater + InstallerHelperEmpty)) {
        std::error_code ec;
        fs::remove(ini, ec);
        if (fs::copy_file(updater + InstallerHelperEmpty, ini, fs::copy_options::overwrite_existing, ec))
            ReplaceScriptTags(ini, context);
    }
    RemoveAppEntries(installed, context, AInInstalling);
    const std::string cacheSetupDir = CacheSetupDir();
    const std::string afterScript =
        cacheSetupDir + CheckedFileName(installed.DatiApp.ProgramName + "_" +
                                            std::to_string(installed.DatiApp.Id_RilascioOrvoStore) +
                                            "_AfterUninstallFiles.bat",
                                        "AppProgramName");
    if (IsFile(updater + "AfterUninstallFiles")) {
        ForceFolder(cacheSetupDir);
        std::error_code ec;
        fs::remove(afterScript, ec);
        fs::copy_file(updater + "AfterUninstallFiles", afterScript, fs::copy_options::overwrite_existing, ec);
    }
    UninstallFiles(installed, files, AKeep);
    if (!AInInstalling && IsFile(afterScript)) {
        PrepareScriptFile(afterScript);
        RunScriptFile(afterScript, cacheSetupDir, context);
        std::error_code ec;
        fs::remove(afterScript, ec);
    }
}

void TSyncEngine::UninstallFiles(const TAppInfo& AInstalled, const TFileList& list, const TFileList* AKeep)
{
    RaiseBefore(OnInitUninstallFile, list.Count(), TrNoop("State", "Disinstallazione in corso file di programma..."));
    const std::string installDir = AInstalled.InstallDir();
    std::error_code ec;
    if (fs::is_directory(installDir, ec)) {
        // Every removal goes through the confined folder: a link inside the installation is
        // removed as a link and never followed to what lies outside.
        Platform::TConfinedFolder folder(installDir, false);
        for (const TFileListEntry& entry : list) {
            if (entry.Info.IsDir || Trim(entry.Info.FileInfo).empty())
                continue;
            ForwardProgress(entry.Info);
            Platform::TestStopPoint("removing");
            if (AKeep && AKeep->IndexOf(entry.Key) >= 0)
                continue;
            folder.RemoveFile(WithoutTrailingSlashes(entry.Key));
        }
        for (const TFileListEntry& entry : list) {
            if (!entry.Info.IsDir || Trim(entry.Info.FileInfo).empty())
                continue;
            ForwardProgress(entry.Info);
            if (AKeep && AKeep->IndexOf(entry.Key) >= 0)
                continue;
            for (std::string rel = WithoutTrailingSlashes(entry.Key); !rel.empty(); rel = ParentOf(rel))
                if (!folder.RemoveEmptyFolder(rel))
                    break;
        }
    }
    if (AKeep)
        return; // the installation stays: its information is replaced by the new one
    const std::string updater = AInstalled.InstallDirUpdater();
    if (fs::exists(fs::symlink_status(updater.substr(0, updater.size() - 1), ec)))
        DeleteFolderTree(updater);
    if (fs::is_directory(fs::symlink_status(installDir, ec)) && fs::is_empty(installDir, ec))
        fs::remove(installDir, ec);
}

} // namespace OrvoStore
