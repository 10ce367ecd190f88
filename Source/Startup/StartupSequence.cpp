#include "Startup/StartupSequence.h"

#include "Platform/CarriedRunTime.h"

#include "Descriptor/ConfigProxyStore.h"
#include "Descriptor/AcResourceStream.h"
#include "Descriptor/AppInfo.h"
#include "Descriptor/DescriptorChecks.h"
#include "Descriptor/DownloadSettings.h"
#include "Descriptor/ServiceReportQueue.h"
#include "Descriptor/SetupServiceClient.h"
#include "Platform/CarriedRunTime.h"
#include "Platform/FrontEnd.h"
#include "Platform/Process.h"
#include "Platform/SystemInfo.h"
#include "Platform/SystemPaths.h"
#include "Platform/TrustedPath.h"
#include "Startup/InternalLib.h"
#include "Startup/NetworkWait.h"
#include "Session/OrvoRegistry.h"
#include "Session/SetupLog.h"
#include "Startup/SingleInstance.h"
#include "Startup/StartMarker.h"
#include "Session/JobContext.h"
#include "Session/StartupContext.h"
#include "Session/UnprotectedAddresses.h"
#include "Session/WorkingFolders.h"
#include "Syncronize/ReleaseTrust.h"
#include "Syncronize/WebCDDispatch.h"
#include "Utils/IniFile.h"
#include "Utils/MessageBox.h"
#include "Utils/SecretMask.h"
#include "Utils/SystemQueries.h"
#include "Base/TextUtils.h"
#include "Startup/StartupFolders.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

// The pid of the temporary copy the first process waits for; signals are passed on to it.
volatile sig_atomic_t gTempCopyPid = 0;

void ForwardSignal(int signal)
{
    if (gTempCopyPid > 0)
        kill(static_cast<pid_t>(gTempCopyPid), signal);
}

// The condition under which new identifiers are also kept under the Vantel key: the master
// belongs to that product family by its program name or package name.
bool IsVantelFamily(const TDatiApp& master)
{
    auto startsWithVantel = [](const std::string& text) { return TextPos("vantel", text) == 0; };
    return startsWithVantel(master.ProgramName) || startsWithVantel(master.Nome);
}

// The reports still queued get at most ALimit; the setup log has every one of them already.
void EndServiceReports(std::chrono::milliseconds ALimit)
{
    if (const std::size_t dropped = DrainServiceReports(ALimit))
        WriteLogError(Startup().MasterApp.ProgramName,
                      std::to_string(dropped) + " report non inviati al servizio di setup (nessuna risposta)", 0);
}

// Runs at every end of the process, whatever the reason.
struct TEndOfProcess {
    ~TEndOfProcess()
    {
        EndServiceReports(ServiceReportDrainLimit);
        auto& ctx = Startup();
        if (!ctx.IsStartOwner || ctx.MasterApp.IDLicenza.empty())
            return;
        try {
            DeleteStartMarker(GetStartMarkerFile());
            if (!ctx.IsRelaunchedToTemp && !ctx.FoundWindow) {
                TAcInternalLib().DeleteLoadedLib();
                // Run-times of other builds that no running setup uses any more.
                Platform::RemoveUnusedRunTimes(GetResourceDir());
            }
        } catch (...) {
            // A destructor never throws; a refused name has been reported where it was built.
        }
    }
};

void ShowStartupError(const std::string& text)
{
    ShowMessageBox(text, CaptionErrore, Platform::MB_OK | Platform::MB_ICONERROR);
}

// True when the installed "Install.info" is there but this process may not read it.
bool InstalledRecordIsClosed(const TAppInfo& AInfo)
{
    const std::string record = AInfo.AppInstallInfoName(false);
    std::error_code ec;
    return fs::exists(fs::symlink_status(record, ec)) && access(record.c_str(), R_OK) != 0 && errno == EACCES;
}

// Step 1: the descriptor, the master, the offline flag and the installed state.
bool ReadDescriptor()
{
    auto& ctx = Startup();
    std::string json;
    try {
        json = LoadOwnDescriptorText();
    } catch (const std::exception& e) {
        ShowStartupError(e.what());
        return false;
    }
    std::string error;
    if (!TRESTConnect::LoadRestFromDataJson(json, ctx.AppSetupList, error)) {
        ShowStartupError(error);
        return false;
    }
    if (!ctx.AppSetupList || ctx.AppSetupList->Empty()) {
        ShowStartupError("Error parsing JSON File\n\nThe document holds no setup");
        return false;
    }
    // Values that become folder and file names are refused here, before anything is written.
    try {
        CheckAppSetupListValues(*ctx.AppSetupList);
    } catch (const std::exception& e) {
        ShowStartupError(std::string("Error parsing JSON File\n\n") + e.what());
        return false;
    }
    ctx.SelectMasterSetup(0);
    ctx.MasterAppAtStart = ctx.MasterApp;
    ctx.IsSetupOffLine = fs::is_directory(StartupSetupPath() + "DataFiles/");
    if (ctx.CommandLine.IsCreateMaster()) {
        std::string folder;
        if (ReadIniValue(GetConfigStoreFile(), "CD_MASTER", "DirCacheDataFiles", folder) && !Trim(folder).empty())
            ctx.DirCacheDataFilesMaster = IncludeTrailingPathDelimiter(Trim(folder));
    }
    if (ctx.CommandLine.IsCreateBoot())
        ctx.IsSetupOffLine = false;
    try {
        TAppInfo info;
        info.DatiApp = ctx.MasterAppAtStart;
        info.IsMaster = true;
        // The installed record is root's alone: a user without the rights leaves the installed
        // state to the run that gets them, which reads it again.
        if (!Platform::IsAdministrator() && InstalledRecordIsClosed(info))
            return true;
        ctx.IsAppFirstInstall = info.AppIsFirstInstall();
        if (!ctx.CommandLine.IsCreateBoot())
            ctx.IsAppRepair = info.AppIsRepair();
    } catch (const std::exception& e) {
        ShowStartupError(e.what());
        return false;
    }
    return true;
}

// Step 14: copy the program into the resource sub-folder and start the copy with the marker
// switch; the copy's first parameter is this program's folder.
int RelaunchAsTempCopy(IStartupUi& ui)
{
    auto& ctx = Startup();
    const std::string copy = GetTempCopyFile();
    std::error_code ec;
    // Whatever stands at the copy's name (an older copy, a link) goes first: the copy is a new
    // file, never written through a link.
    fs::remove(copy, ec);
    fs::copy_file(ctx.ExecutableFile, copy, fs::copy_options::none, ec);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!ec)
        chmod(copy.c_str(), 0700);
    WriteLog(stlgRunTempCopy, "");

    std::vector<std::string> argv = {copy, StartupSetupPath()};
    for (const auto& p : ctx.CommandLine.Parameters())
        argv.push_back(p);
    argv.push_back(SwitchTempCopy);
    Platform::TSpawnOptions options;
    options.WorkingFolder = StartupResourceSetupDir();
    options.Wait = false;
    options.Reap = !ui.WaitsForTempCopy();
    const auto started = ec ? Platform::TSpawnResult{} : Platform::Spawn(argv, options);
    ctx.IsRelaunchedToTemp = true;
    if (!started.Started || !ui.WaitsForTempCopy())
        return started.Started ? SetupExitSuccess : SetupExitError;

    // The copy shows its own windows from now on.
    ui.HideSplash();
    gTempCopyPid = started.Pid;
    struct sigaction forward{};
    forward.sa_handler = ForwardSignal;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGINT, &forward, nullptr);
    sigaction(SIGTERM, &forward, nullptr);
    const auto waitStart = std::chrono::steady_clock::now();
    const int code = Platform::WaitForProcess(started.Pid);
    gTempCopyPid = 0;
    // This process's own reports had the copy's whole run to go out; the user waits for the
    // copy's flush already, so this one gets only what is left of the same few seconds.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - waitStart);
    EndServiceReports(std::max(std::chrono::milliseconds(0),
                               std::chrono::duration_cast<std::chrono::milliseconds>(ServiceReportDrainLimit) - waited));
    if (code > 128) {
        // The copy did not end by itself: nothing it did said so.
        const int signal = code - 128;
        const char* name = sigabbrev_np(signal);
        ui.ShowEndOfStart(FormatText(Tr("Startup", "Il programma di installazione è stato terminato dal segnale "
                                                   "%s. Avviare di nuovo il setup per riprendere l'operazione."),
                                     {std::to_string(signal) + (name ? std::string(" (SIG") + name + ")" : "")}));
        WriteLogError(ctx.MasterApp.ProgramName, "Temporary copy ended by signal " + std::to_string(signal), code);
    }
    return code < 0 ? SetupExitError : code;
}

} // namespace

std::string InterfaceLanguageCode(const std::string& ALngExt)
{
    const std::string language = TextUpperCase(Trim(ALngExt));
    return language == "XX" || language.empty() ? SystemLanguageCode() : language;
}

namespace {

// With root's rights nothing is believed or run that another user could have changed: the
// shared settings (they name servers and folders), and the installed copy of the setup program
// when it is what runs (an uninstall started from the menu). False with the message.
bool TrustedStartFiles(const TStartupContext& AContext, std::string& AMessage)
{
    std::vector<std::string> files = {GetConfigStoreFile()};
    if (!AContext.CommandLine.IsTempCopy() && fs::path(AContext.ExecutableFile).parent_path().filename() == ".InstallInfo")
        files.push_back(AContext.ExecutableFile);
    for (const std::string& file : files)
        if (const std::string reason = Platform::UntrustedReason(file); !reason.empty()) {
            AMessage = "Il file \"" + file + "\" non viene usato: " + reason + ".";
            return false;
        }
    return true;
}

// Step 9 with its downloads on a worker of its own: the splash stays alive, and a download
// server that does not answer is named within seconds with a way to stop. False when the user
// stopped it (the flags then stay false).
bool FetchPackageDescriptionOrStop(IStartupUi& ui)
{
    const TConfigProxy proxy = LoadConfigProxy();
    const TPackageDescriptionFetch fetch = PreparePackageDescriptionFetch(Startup().MasterAppAtStart);
    // The attempts log for this run; the worker never reads the start-up object.
    const std::shared_ptr<const TJobContext> context = TakeJobContext();
    const std::string server = MaskUrlCredentials(TDownloadSettings::Load().Base);
    const std::string waitText = FormatText(Tr("Startup", "In attesa di risposta dal server %s..."), {server});
    const TNetworkStepEnd end = RunNetworkStep(ui, waitText, [&](const std::atomic<bool>& stop) {
        TJobContextScope scope(context);
        DownloadPackageDescriptionAttempts(fetch, proxy, &stop);
    });
    if (end == TNetworkStepEnd::Stopped)
        return false;
    FinishPackageDescriptionFetch(fetch);
    // The rest of the program reads the availability from the start-up context.
    auto& ctx = Startup();
    ctx.IsWebCDAvailable = IsWebCDAvailable(ctx.IsSetupOffLine);
    ctx.IsUpdateByWebCD = WebCDFlags().IsUpdateByWebCD;
    return true;
}

// A value ends the start with that exit code; none goes on to the next phase.
using TStartEnd = std::optional<int>;

// Steps 1-8: the checks of the start files, the descriptor, the interface language, the working
// folders and the machine's and user's identifiers.
TStartEnd ReadRunValues(TStartupContext& ctx, IStartupUi& ui)
{
    // Until the descriptor names the language, messages speak the system's.
    ui.SetLanguage(SystemLanguageCode());
    if (std::string message; !Platform::SystemRootSettingIsValid(message) || !TrustedStartFiles(ctx, message)) {
        ShowStartupError(message);
        return SetupExitError;
    }
    if (!ReadDescriptor())
        return SetupExitError;

    // The interface language is known with the descriptor: every text from here on (the ends of
    // a second start, the splash) is already in it; the log records the switch in its place.
    ui.SetLanguage(InterfaceLanguageCode(ctx.MasterApp.LngExt));

    // The temporary area holds caches and logs of this user only.
    try {
        EnsureWorkingFolders();
    } catch (const std::exception& e) {
        ShowStartupError(e.what());
        return SetupExitError;
    }

    ctx.IdLocalMachine = ReadOrCreateIdentifier(Platform::TRegRoot::HKLM, "IdLocalMachine", IsVantelFamily(ctx.MasterApp));
    ctx.IdCurrentUser = ReadOrCreateIdentifier(Platform::TRegRoot::HKCU, "IdCurrentUser", IsVantelFamily(ctx.MasterApp));
    ctx.VersioneSetup = OrvoStoreSetupVersion;
    return std::nullopt;
}

// Steps 10-11: a second start of the same setup ends here; the first owns the start marker.
TStartEnd ClaimTheStart(TStartupContext& ctx, IStartupUi& ui, const std::string& AMarker)
{
    const bool skipsInstanceChecks = ctx.CommandLine.IsTempCopy() || ctx.CommandLine.IsCreateSetupOffline();
    if (!skipsInstanceChecks && BringRunningInstanceForward(ctx.MasterApp.IDLicenza)) {
        ctx.FoundWindow = true;
        ui.ShowEndOfStart(Tr("Startup", TextAlreadyRunning));
        return SetupExitAlreadyRunning;
    }
    if (skipsInstanceChecks) {
        ctx.IsStartOwner = true;
        return std::nullopt;
    }
    if (StartMarkerIsFresh(AMarker)) {
        ui.ShowEndOfStart(Tr("Startup", TextStartedMoments));
        return SetupExitAlreadyRunning;
    }
    ctx.IsStartOwner = CreateStartMarker(AMarker);
    return std::nullopt;
}

// The package description of a web package (fetched while the splash shows), the log's start and
// the maker's signatures: what the maker did not sign is not installed.
TStartEnd CheckWhatIsOffered(TStartupContext& ctx, IStartupUi& ui)
{
    // Without the rights this run only asks for them: the elevated run reads the package
    // description itself.
    if (Platform::IsAdministrator() && !ctx.IsSetupOffLine && !ctx.CommandLine.IsUninstall() && !ctx.IsModify() && !ctx.CommandLine.IsCreateMaster() &&
        !ctx.MasterAppAtStart.IsVersioneSviluppo && !FetchPackageDescriptionOrStop(ui)) {
        StartLog(ctx.VersioneSetup);
        WriteLogError(ctx.MasterApp.AppName(), "Avvio interrotto dall'utente in attesa del server di download", 0);
        ui.ShowEndOfStart(Tr("Startup", "Il setup è stato interrotto prima di iniziare: non è stato modificato nulla."));
        return SetupExitError;
    }
    StartLog(ctx.VersioneSetup);
    if (const TTrustRefusal refusal = CheckReleaseTrustAtStart(
            ctx.IsSetupOffLine && !ctx.CommandLine.IsUninstall() ? StartupSetupPath() : std::string(),
            ctx.MasterAppAtStart.Nome + "_" + std::to_string(ctx.MasterAppAtStart.Id_RilascioOrvoStore),
            ctx.CommandLine.IsTempCopy());
        !refusal.Empty()) {
        ShowStartupError(refusal.Shown);
        return SetupExitError;
    }
    // Once a run: in the copy that does the work.
    if (ctx.CommandLine.IsTempCopy())
        LogUnprotectedAddresses(JobContextOf(ctx));
    return std::nullopt;
}

// A start without the rights asks for them and ends with the elevated run's code.
int RunWithTheRights(TStartupContext& ctx, IStartupUi& ui, const std::string& AMarker)
{
    // A start with the rights owns the start from now on: it must not find this one's marker.
    if (ctx.IsStartOwner) {
        DeleteStartMarker(AMarker);
        ctx.IsStartOwner = false;
    }
    const int elevated = ui.RunElevated();
    if (elevated >= 0)
        return elevated;
    ShowMessageBox(Tr("Startup", "Per l'INSTALLAZIONE del programma bisogna avere i PRIVILEGI DI "
                                 "AMMINISTRATORE.") +
                       "\n\n" +
                       Tr("Startup", "E' stato rilevato che tali privilegi non si posseggono, quindi è necessario "
                                     "accedere al sistema con i diritti di AMMINISTRATORE.") +
                       "\n\n" + Tr("Startup", "OPERAZIONE INTERROTTA!!!"),
                   CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONWARNING);
    return SetupExitError;
}

// The run that starts here begins with a Subversion configuration of its own, in the temporary
// copy.
int HandOverToTheTemporaryCopy(IStartupUi& ui)
{
    try {
        RemoveFoundSvnConfig();
    } catch (const std::exception& e) {
        ShowStartupError(e.what());
        return SetupExitError;
    }
    return RelaunchAsTempCopy(ui);
}

} // namespace

int RunSetup(int argc, char** argv, IStartupUi& ui)
{
    auto& ctx = Startup();
    ctx.CommandLine = TCommandLine::FromArgv(argc, argv);
    if (ctx.ExecutableFile.empty())
        ctx.ExecutableFile = Platform::ExecutablePath();
    SetForceConnection(ctx.CommandLine.IsForceConnection());
    TEndOfProcess endOfProcess;

    if (const TStartEnd end = ReadRunValues(ctx, ui))
        return *end;
    if (ctx.CommandLine.IsRebootClearCache()) {
        if (DeleteStartupCacheSetupDir())
            DeleteResourceDir();
        return SetupExitSuccess;
    }
    DeleteRunValues();

    const std::string marker = GetStartMarkerFile();
    if (const TStartEnd end = ClaimTheStart(ctx, ui, marker))
        return *end;
    ui.ShowSplash();
    if (const TStartEnd end = CheckWhatIsOffered(ctx, ui))
        return *end;
    WriteLog(stlgInitLg, InterfaceLanguageCode(ctx.MasterApp.LngExt));
    ui.ShowSplashInfo();

    if (!Platform::IsAdministrator())
        return RunWithTheRights(ctx, ui, marker);
    if (!ctx.CommandLine.IsTempCopy())
        return HandOverToTheTemporaryCopy(ui);

    if (ctx.IsStartOwner) {
        if (!TAcInternalLib().LoadLibFromResource())
            return SetupExitError;
        WriteLog(stlgExportLib, "");
    }
    const int code = ui.RunMainForm();
    ui.HideSplash();
    return code;
}

} // namespace OrvoStore
