// Completing an installation as named steps: the records of the cache side, the installer
// helper's settings, the install folder made ready, the copy, the registration, the uninstall
// entry and share, the links. One TInstallation runs them and saves its progress beside the
// cache working copy, so a run killed between two steps is taken up at the next one.
#include "Syncronize/SyncEngine.h"

#include "Base/Exceptions.h"
#include "Base/TextUtils.h"
#include "Base/UiText.h"
#include "Platform/ConfinedFolder.h"
#include "Platform/NetworkShare.h"
#include "Platform/TestStopPoint.h"
#include "Session/SetupLog.h"
#include "Syncronize/AppRegistry.h"
#include "Syncronize/InstallFileCopy.h"
#include "Syncronize/Installation.h"
#include "Syncronize/StagedRelease.h"
#include "Syncronize/StarMenuInfo.h"
#include "Syncronize/UninstallInfo.h"
#include "Utils/FileTree.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace OrvoStore {

struct TSyncEngine::TInstallFolderRun {
    bool SwitchIn = false; // "prepare-folder" chose to switch the new release in
    std::unique_ptr<Platform::TConfinedFolder> Target;
    TCopyMade Made; // what an unfinished fresh copy made
};

namespace {

constexpr const char* kSwitchIn = "switch";
constexpr const char* kFreshCopy = "fresh";

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Which file stands at a path: a different one (replaced, removed) gives another text.
std::string FileIdentity(const std::string& APath)
{
    struct stat status {};
    if (lstat(APath.c_str(), &status) != 0)
        return "none";
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) +
           ":" + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

// A step that goes on unless it raises.
std::function<bool()> Always(std::function<void()> AWork)
{
    return [AWork = std::move(AWork)] {
        AWork();
        return true;
    };
}

std::string OneLine(std::string AText)
{
    for (char& c : AText)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return AText;
}

} // namespace

std::string TSyncEngine::InstallStateName() const { return SetupDir() + "~Install.steps"; }

std::string TSyncEngine::InstallRunKey() const
{
    const TDatiApp& dati = FAppInfo.DatiApp;
    return OneLine(dati.ProgramName + " release " + std::to_string(dati.Id_RilascioOrvoStore) + " revision " +
                   std::to_string(dati.SvnRev) + (FIsInstallBoot ? " from its data file" : "") +
                   (FBootCreating ? " for a package" : "") + " into " + FAppInfo.InstallDir());
}

void TSyncEngine::CompleteInstall()
{
    // Below syncDownload the cache working copy is not complete: a step failed or found no
    // connection and has told the owner; nothing may be installed from it.
    if (Cancelled() || FSyncState == TSyncState::syncInstalled || FSyncState < TSyncState::syncDownload)
        return;
    VerifyReleaseManifest();
    TInstallation installation(InstallStateName(), InstallRunKey());
    TInstallFolderRun run;
    AddInstallSteps(installation, run);
    bool done = false;
    try {
        done = installation.Run();
    } catch (...) {
        NoteInstallationState(installation);
        throw;
    }
    NoteInstallationState(installation);
    if (!done)
        return;
    if (!FBootCreating)
        Log(stlgSyncInstalled);
    FSyncState = TSyncState::syncInstalled;
}

void TSyncEngine::AddInstallSteps(TInstallation& AInstallation, TInstallFolderRun& ARun)
{
    AInstallation.AddStep({"records", [this] { return SaveInstallRecords(); }, {}, {}, {}});
    if (FBootCreating)
        return; // a package is made from the cache: nothing is installed
    AInstallation.AddStep({"hooks", Always([this] { PrepareInstallerHelper(); }), {}, {}, {}});
    AInstallation.AddStep({"prepare-folder", Always([this, &ARun] { ARun.SwitchIn = PrepareInstallFolder(); }), {},
                           [&ARun] { return std::string(ARun.SwitchIn ? kSwitchIn : kFreshCopy); },
                           [&ARun](const std::string& ARecord) {
                               ARun.SwitchIn = ARecord == kSwitchIn;
                               return ARun.SwitchIn || ARecord == kFreshCopy;
                           }});
    // The copy records the installed "Install.info" it leaves: when another stands there on a
    // resume, the installation was changed in between and is copied again.
    const std::string installInfo = FAppInfo.AppInstallInfoName(false);
    AInstallation.AddStep({"copy", Always([this, &ARun] { CopyIntoInstallFolder(ARun.SwitchIn, ARun); }),
                           [this, &ARun] {
                               if (ARun.Target)
                                   ARun.Made.Remove(*ARun.Target, FileList());
                           },
                           [installInfo] { return FileIdentity(installInfo); },
                           [installInfo](const std::string& ARecord) { return ARecord == FileIdentity(installInfo); }});
    AInstallation.AddStep({"registry", Always([this] { WriteRegistration(); }), {}, {}, {}});
    AInstallation.AddStep({"entries", Always([this] { WriteUninstallEntryAndShare(); }), {}, {}, {}});
    AInstallation.AddStep({"links", Always([this] { CreateAppLinks(); }), {}, {}, {}});
}

void TSyncEngine::NoteInstallationState(const TInstallation& AInstallation) const
{
    const std::string& app = FAppInfo.DatiApp.AppName();
    if (!AInstallation.RefusedState().empty())
        WriteLogError(app, "Stato dell'installazione non ripreso: " + AInstallation.RefusedState(), 0,
                      static_cast<int>(FSyncOp));
    if (!AInstallation.StateNotSaved().empty())
        WriteLogError(app, "Avanzamento dell'installazione non salvato: " + AInstallation.StateNotSaved(), 0,
                      static_cast<int>(FSyncOp));
    for (const std::string& failure : AInstallation.UndoFailures())
        WriteLogError(app, "Annullamento non riuscito: " + failure, 0, static_cast<int>(FSyncOp));
}

bool TSyncEngine::SaveInstallRecords()
{
    const std::string updater = SetupDirUpdater();
    if (!FIsInstallBoot) {
        RaiseBefore(OnInitCompleteInstall, 0, TrNoop("State", "Salvataggio informazioni di installazione in corso..."));
        ForceFolder(updater);
    }
    if (!FBootCreating)
        SaveInstallerCopy(updater);
    if (!FIsInstallBoot) {
        SaveFileList();
        if (!SaveSvnDir())
            return false;
    }
    return true;
}

void TSyncEngine::SaveInstallerCopy(const std::string& AUpdater)
{
    const std::string& source = FContext->ExecutableFile;
    const std::string copy = AUpdater + InstallerCopyName(FAppInfo);
    std::error_code ec;
    fs::remove(copy, ec);
    if (!fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec))
        throw ESyncEngineException("Impossibile salvare il programma di installazione!\r\n" + ec.message(),
                                   secInstallFailed);
    fs::permissions(copy, fs::perms(0755), ec);
    if (!FAppInfo.SaveToFile(FAppInfo.AppInstallInfoName(true, CacheSetupDir())))
        throw ESyncEngineException("Impossibile salvare il programma di installazione!\r\n\"" +
                                       FAppInfo.AppInstallInfoName(true, CacheSetupDir()) + "\"",
                                   secInstallFailed);
}

void TSyncEngine::PrepareInstallerHelper()
{
    const std::string updater = SetupDirUpdater();
    const std::string ini = updater + InstallerHelperIni;
    if (!IsFile(ini))
        return;
    std::error_code ec;
    fs::copy_file(ini, updater + InstallerHelperEmpty, fs::copy_options::overwrite_existing, ec);
    ReplaceScriptTags(ini, ScriptContext(FAppInfo));
}

bool TSyncEngine::PrepareInstallFolder()
{
    if (FSyncState >= TSyncState::syncPrepareInstallDir)
        return false; // the folder was filled earlier in this run
    if (InstallDirHasFiles() && SameAppFilesInstalled())
        return true;
    const std::string updater = SetupDirUpdater();
    // A stage some earlier update left is of no use to an installation made afresh.
    TStagedRelease(FAppInfo.InstallDir()).Close();
    RunScript("BeforeInstallFiles", "-BI", updater, updater, updater, ScriptContext(FAppInfo));
    // Anything else installed here is removed before the copy.
    if (InstallDirHasFiles())
        UninstallCore(true);
    return false;
}

void TSyncEngine::CopyIntoInstallFolder(bool ASwitchIn, TInstallFolderRun& ARun)
{
    if (FSyncState >= TSyncState::syncPrepareInstallDir)
        return;
    const std::string updater = SetupDirUpdater();
    if (ASwitchIn) {
        SwitchInNewRelease();
    } else {
        ARun.Target = std::make_unique<Platform::TConfinedFolder>(FAppInfo.InstallDir(), true);
        CopyInstallFiles(*ARun.Target, false, ARun.Made);
        // A whole copy stays whatever follows: the next run repairs or replaces it.
        ARun.Made.Clear();
        try {
            // "Install.info" last: until it is there the installed record is the old one.
            PutInstallTree(*ARun.Target, updater, ".InstallInfo",
                           OnProgress ? TACstProgressEvent([this](const TProgressInfo& AInfo) { ForwardProgress(AInfo); })
                                      : TACstProgressEvent(),
                           "Install.info", false, [this](const std::string& AName) { return IsEngineWrittenInfo(AName); });
        } catch (const std::exception& e) {
            throw ESyncEngineException(std::string("Impossibile salvare le informazioni di installazione!\r\n") + e.what(),
                                       secInstallFailed);
        }
    }
    FSyncState = TSyncState::syncPrepareInstallDir;
    RunScript("AfterInstallFiles", "-AI", updater, updater, updater, ScriptContext(FAppInfo));
    Log(stlgSyncPrepareInstallDir);
}

void TSyncEngine::WriteRegistration()
{
    const std::string updater = SetupDirUpdater();
    WriteAppRegistry(FAppInfo);
    Platform::TestStopPoint("registry");
    if (FAppInfo.DatiApp.ShareInstallDir)
        WriteHtmlHelpZone();
    Platform::TestStopPoint("hook");
    RunScript("RegisterApp", "-RA", updater, updater, updater, ScriptContext(FAppInfo));
}

void TSyncEngine::WriteUninstallEntryAndShare()
{
    const TDatiApp& dati = FAppInfo.DatiApp;
    if (dati.CreateControlPanelUninstall) {
        try {
            AppUninstallInfo(FAppInfo, CacheSetupDir()).WriteRegistry();
        } catch (const std::exception& e) {
            // The application works without its entry: the install goes on, the log says why.
            WriteLogError(dati.AppName(), std::string("Voce di disinstallazione non scritta: ") + e.what(), 0,
                          static_cast<int>(FSyncOp));
        }
    }
    if (dati.ShareInstallDir) {
        std::string detail;
        if (Platform::ShareFolder(ExcludeTrailingPathDelimiter(FAppInfo.InstallDir()), FAppInfo.ShareNetworkName(),
                                  detail) != Platform::TShareResult::Shared)
            WriteLogError(dati.AppName(), "Condivisione \"" + FAppInfo.ShareNetworkName() + "\" non eseguita: " + detail,
                          0, static_cast<int>(FSyncOp));
    }
}

void TSyncEngine::CreateAppLinks()
{
    const TDatiApp& dati = FAppInfo.DatiApp;
    TStarMenuInfo links = AppStarMenuInfo(FAppInfo);
    // The application works without its entries: the install goes on, the log says why.
    try {
        if (dati.CreateStartShortcut)
            links.CreateAppLink();
    } catch (const std::exception& e) {
        WriteLogError(dati.AppName(), std::string("Collegamento nel menu non creato: ") + e.what(), 0,
                      static_cast<int>(FSyncOp));
    }
    try {
        if (dati.CreateDesktopShortcut)
            links.CreateDesktopLink();
    } catch (const std::exception& e) {
        WriteLogError(dati.AppName(), std::string("Collegamento sul desktop non creato: ") + e.what(), 0,
                      static_cast<int>(FSyncOp));
    }
}

} // namespace OrvoStore
