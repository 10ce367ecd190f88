// The application job without a transfer: failure analysis, states and their files, the
// persisted state, the retry ladder on the "servers" file, the error texts and the pre-run checks.
#include "AppTestSupport.h"

#include "Apps/AppChecks.h"
#include "Apps/SvnErrorText.h"
#include "Ui/Texts/UiLanguage.h"
#include "Syncronize/SyncEngine.h"
#include "Transfer/SvnError.h"
#include "Utils/XmlText.h"
#include "Startup/StartupFolders.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

class TRecordingManager : public IAppJobManager {
public:
    // Records each call as a (code, can-close flag) pair, so the proxy row of the retry ladder can
    // be checked.
    void ImpostaProxy(int ACodError, bool ACanCloseApp) override { Calls.push_back({ACodError, ACanCloseApp}); }
    std::vector<std::pair<int, bool>> Calls;
};

class AppJobTest : public AppJobFixture {
protected:
    // Builds a job for the given operation against a local URL on port 1, using the fixture's job
    // context; manager and proxy default to none.
    std::unique_ptr<TApp> NewApp(TSyncOp op = TSyncOp::sncopInstall, IAppJobManager* manager = nullptr,
                                 TConfigProxy proxy = {})
    {
        return std::make_unique<TApp>(manager, proxy, JobApp("http://127.0.0.1:1/svn/calc"), op, nullptr,
                                      TakeJobContext());
    }
    // The app's cache working-copy folder, resolved under the startup cache setup folder.
    static std::string SetupDirOf(const TApp& app) { return app.AppInfo().SetupDir(StartupCacheSetupDir()); }
};

} // namespace

TEST(SvnErrorText, FixedTableAndEmptyForOtherCodes)
{
    const std::string general = "Si è verificato un errore durante l'installazione. Eseguire il comando "
                                "\"Elimina la cache\" dal menu strumenti (ALT+X).";
    // Codes -1 and 200035 share the general text; codes outside the table, such as 0 and 200015,
    // give an empty string.
    EXPECT_EQ(SvnErrorText(-1), general);
    EXPECT_EQ(SvnErrorText(200035), general);
    EXPECT_EQ(SvnErrorText(0), "");
    EXPECT_EQ(SvnErrorText(200015), "");
    EXPECT_EQ(SvnErrorText(175012),
              "Impossibile stabilire la connessione con il server. Verificare la propria connessione ad internet.");
    EXPECT_EQ(SvnErrorText(731004), "Impossibile stabilire la connessione con il server. Host conosciuto, ma i "
                                    "dati ad esso associati sono errati.");
    EXPECT_EQ(SvnErrorText(-1001),
              "La connessione ad internet si è interrotta. Verificare la propria connessione ad internet.");
    EXPECT_EQ(SvnErrorText(120107),
              "Il server proxy ha restituito un errore durante la connessione SSL, verificare se SSL è supportato.");
    EXPECT_EQ(SvnErrorText(720112), "Si è verificato un errore durante l'installazione. Spazio su disco insufficiente.");
    // The library's "unable to connect", which wraps a refused proxy login.
    EXPECT_EQ(SvnErrorText(170013), "Impossibile connettersi al repository. Verificare le impostazioni del proxy e le "
                                    "credenziali di accesso.");
}

TEST(SvnErrorText, ThePersonReadsTheInterfaceLanguageAndTheLogKeepsItalian)
{
    // Switches the texts to English; the last line switches back so later tests compare Italian
    // texts.
    ASSERT_EQ(SelectUiLanguage("EN"), "EN");
    EXPECT_EQ(SvnErrorText(170013), "Cannot connect to the repository. Check the proxy settings and the login credentials.");
    EXPECT_EQ(SvnErrorTextItalian(170013), "Impossibile connettersi al repository. Verificare le impostazioni del "
                                           "proxy e le credenziali di accesso.");
    EXPECT_EQ(SvnErrorText(200015), "");
    // A failure: the user's text translated, the logged text Italian.
    TFailureRecord record;
    // No connection: the shown text is English, while MsgException is Italian and starts with the
    // phase name.
    AnalyseFailure(record, TOpCancel::opcNoConnected, nullptr, "syncDownload");
    EXPECT_EQ(record.InfoError, "No internet connection.\r\nInstallation stopped!");
    EXPECT_EQ(record.MsgException, "syncDownload - Nessuna connessione a internet. Installazione interrotta!");
    TFailureRecord full;
    // An ESvnError carrying 28 maps to the disk-space text for the user; the logged message leaves
    // that text out.
    const ESvnError disk("No space left on device", std::vector<int>{28});
    AnalyseFailure(full, TOpCancel::opcError, &disk, "syncDownload");
    EXPECT_EQ(full.InfoError, "An error occurred during the installation. Not enough disk space.\r\nInstallation stopped!");
    EXPECT_EQ(full.MsgException.find("Not enough"), std::string::npos) << full.MsgException;
    SelectUiLanguage("IT");
}

// Which interruption and exception lead to which kept kind, code and texts.
TEST_F(AppJobTest, FailureAnalysisTable)
{
    // Info text used for failures with no known code: the stopped text, then the clear-cache hint
    // on a second line.
    const std::string hintInfo = std::string(TextErrorStopped) + "\r\n" + TextClearCacheHint;
    // One case: the incoming kind and exception, then the kept kind, error code, Subversion flag
    // and the two texts expected.
    struct TRow {
        const char* Name;
        TOpCancel Op;
        std::function<std::unique_ptr<std::exception>()> Make;
        TOpCancel Kept;
        int Code;
        bool IsSvn;
        std::string Info;
        std::string Msg;
    };
    // Hard errors become opcStop and connection problems opcPause; the code comes from the
    // exception, -11 for no connection and -1 otherwise. In the log message a CR/LF in the
    // exception text becomes a space: "Connessione\r\nrifiutata" is logged as "Connessione
    // rifiutata".
    const std::vector<TRow> rows = {
        {"svn error", TOpCancel::opcError,
         [] { return std::make_unique<ESvnError>("Connessione\r\nrifiutata", std::vector<int>{175012}); },
         TOpCancel::opcStop, 175012, true, TextErrorStopped, "syncNone - ESvnError [175012]  Connessione rifiutata"},
        {"error without exception", TOpCancel::opcError, [] { return std::unique_ptr<std::exception>(); },
         TOpCancel::opcStop, -1, false, hintInfo,
         "syncNone - Si è verificato un errore. Installazione interrotta! Eseguire \"Elimina la cache\" dal menu "
         "strumenti (ALT+X)."},
        {"engine step", TOpCancel::opcError,
         [] { return std::make_unique<ESyncEngineException>("SVN checkout fallito", 6); }, TOpCancel::opcStop, 6,
         false, TextErrorStopped, "syncNone - ESyncEngineException [6]  SVN checkout fallito"},
        {"foreign exception", TOpCancel::opcError, [] { return std::make_unique<std::runtime_error>("boom"); },
         TOpCancel::opcStop, -1, false, hintInfo, "syncNone - runtime_error boom"},
        {"no connection", TOpCancel::opcNoConnected, [] { return std::unique_ptr<std::exception>(); },
         TOpCancel::opcPause, -11, false, TextNoConnection,
         "syncNone - Nessuna connessione a internet. Installazione interrotta!"},
        {"timed out", TOpCancel::opcConnectionTimedOut,
         [] { return std::make_unique<ESvnError>("timeout", std::vector<int>{730060}); }, TOpCancel::opcPause, 730060,
         true, TextConnectionProblem,
         "syncNone - Problemi con la connessione a internet. Installazione interrotta! ESvnError [730060]  timeout"},
        {"connection error", TOpCancel::opcConnectionError, [] { return std::unique_ptr<std::exception>(); },
         TOpCancel::opcPause, -1, false, TextConnectionProblem,
         "syncNone - Problemi con la connessione a internet. Installazione interrotta!"},
        {"pause", TOpCancel::opcPause, [] { return std::unique_ptr<std::exception>(); }, TOpCancel::opcPause, -1,
         false, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A fresh job for each row, so no earlier decision carries over.
        auto app = NewApp();
        const auto e = row.Make();
        bool cancel = true;
        TOpCancel op = row.Op;
        // cancel true asks to cancel; op goes in as the reported kind and comes back as the kind
        // kept.
        app->EngineCancel(cancel, op, e.get());
        EXPECT_EQ(op, row.Kept);
        EXPECT_EQ(app->OpCancel(), row.Kept);
        EXPECT_TRUE(app->Cancelled());
        EXPECT_EQ(app->CodError(), row.Code);
        EXPECT_EQ(app->IsSvnError(), row.IsSvn);
        EXPECT_EQ(app->InfoError(), row.Info);
        EXPECT_EQ(app->MsgException(), row.Msg);
        // A plain pause leaves MsgException empty, so only non-empty messages are looked up in the
        // log.
        if (!row.Msg.empty()) {
            EXPECT_NE(Log().find(row.Msg), std::string::npos);
        }

        // The engine's later polls keep getting the decision and its kind.
        bool poll = false;
        TOpCancel pollOp = TOpCancel::opcNone;
        // The later poll asks for nothing (false, opcNone) yet gets the earlier decision back.
        app->EngineCancel(poll, pollOp, nullptr);
        EXPECT_TRUE(poll);
        EXPECT_EQ(pollOp, row.Kept);
    }
}

TEST_F(AppJobTest, PollWithoutRequestCarriesOn)
{
    auto app = NewApp();
    bool cancel = false;
    TOpCancel op = TOpCancel::opcNone;
    // No cancel was requested before, so both outputs stay as they were passed in.
    app->EngineCancel(cancel, op, nullptr);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(op, TOpCancel::opcNone);
}

TEST_F(AppJobTest, InitialStatesAndAJobForAnotherOperationOnlyLogsItsRun)
{
    EXPECT_EQ(NewApp(TSyncOp::sncopInstall)->State(), TAppState::asNotInstalled);
    EXPECT_EQ(NewApp(TSyncOp::sncopUpdate)->State(), TAppState::asNotUpdated);
    EXPECT_EQ(NewApp(TSyncOp::sncopUninstall)->State(), TAppState::asNotUninstalled);
    EXPECT_EQ(NewApp(TSyncOp::sncopCreateBoot)->State(), TAppState::asNotBootCreated);
    // Repair has no initial state; running it only logs the run and its install folder.
    auto repair = NewApp(TSyncOp::sncopRepair);
    EXPECT_EQ(repair->State(), TAppState::asNone);
    repair->Run();
    EXPECT_FALSE(repair->InRunning());
    EXPECT_EQ(repair->State(), TAppState::asNone);
    EXPECT_NE(Log().find("stlgAppRun"), std::string::npos);
    EXPECT_NE(Log().find("[InstallDir: " + repair->InstallDir() + "]"), std::string::npos);
}

TEST_F(AppJobTest, StateFileRoundTrip)
{
    auto app = NewApp();
    fs::create_directories(SetupDirOf(*app));
    // The third argument is false, so this is not the transfer's announcement and the counters
    // start from zero before 1234 bytes are added.
    app->EnginePhase(5000, "Download in corso...", false, false);
    app->EngineBytes(1234);
    app->SetProgressPerc(42);
    app->SaveState();

    const std::string text = ReadFile(app->StateFile());
    // The expected App element holds state 1 and the phase text, step count, percentage and byte
    // counter just set; a SyncEngine element follows it directly.
    const std::string app0 = "\xEF\xBB\xBF<App State=\"1\" StateInfo=\"Download in corso...\" MaxStep=\"5000\" "
                             "nStep=\"0\" ProgressPerc=\"42\" DwnFilesSize=\"0\" DwnBytes=\"1234\" />";
    ASSERT_EQ(text.substr(0, app0.size()), app0);
    // 12 is the length of "<SyncEngine ".
    EXPECT_EQ(text.substr(app0.size(), 12), "<SyncEngine ");
    // The download-info file always gets the same text.
    EXPECT_EQ(ReadFile(app->DwnInfoFile()), text);

    auto resumed = NewApp();
    // A saved state 1 loads as installing-suspended, with the suspended text.
    EXPECT_TRUE(resumed->LoadState());
    EXPECT_EQ(resumed->State(), TAppState::asInstallingSuspended);
    EXPECT_EQ(resumed->StateInfo(), TextSuspended);
    EXPECT_TRUE(resumed->IsSuspended());
    EXPECT_TRUE(resumed->SyncSuspended());
    EXPECT_EQ(resumed->MaxStep(), 5000);
    EXPECT_EQ(resumed->ProgressPerc(), 42);
    EXPECT_EQ(resumed->DwnBytesDone(), 1234);

    // The transfer's announcement keeps the resumed counters; any other phase starts from zero.
    resumed->EnginePhase(5000, "Download in corso...", true, false);
    EXPECT_EQ(resumed->ProgressPerc(), 42);
    EXPECT_EQ(resumed->DwnBytesDone(), 1234);
    resumed->EnginePhase(10, "Installazione in corso file di programma...", false, false);
    EXPECT_EQ(resumed->ProgressPerc(), 0);
    EXPECT_EQ(resumed->DwnBytesDone(), 0);
}

TEST_F(AppJobTest, WithoutStateFileOrWorkingCopyLoadStateResetsAndDiscardsTheCache)
{
    auto app = NewApp();
    const std::string setupDir = SetupDirOf(*app);
    fs::create_directories(setupDir);
    // A leftover file inside the cache, to show that the whole folder is removed.
    WriteFile(setupDir + "kept-by-an-old-run.txt", "x");
    WriteFile(RunMarkerFile(*TakeJobContext()), "marker");
    // With no state file LoadState returns false, resets to not-installed and removes the cache
    // folder and the run marker.
    EXPECT_FALSE(app->LoadState());
    EXPECT_FALSE(Exists(setupDir)) << "a full reset discards the cache working copy";
    EXPECT_FALSE(Exists(RunMarkerFile(*TakeJobContext())));
    EXPECT_EQ(app->State(), TAppState::asNotInstalled);
}

TEST_F(AppJobTest, DamagedStateFileIsDiscardedAndLogged)
{
    auto app = NewApp();
    const std::string setupDir = SetupDirOf(*app);
    fs::create_directories(setupDir);
    // ProgressPerc is not a number, so loading fails.
    XmlSaveToFile(app->StateFile(), "<App State=\"4\" ProgressPerc=\"many\" />");
    EXPECT_FALSE(app->LoadState());
    EXPECT_NE(Log().find("[LOAD_STATE] - "), std::string::npos);
    EXPECT_FALSE(Exists(setupDir));
    EXPECT_FALSE(app->IsSuspended());
}

TEST_F(AppJobTest, StopWhileNotRunningEndsNotDoneAndMovesTheStateFileAway)
{
    auto app = NewApp();
    const std::string setupDir = SetupDirOf(*app);
    fs::create_directories(setupDir);
    // A state file is saved first so that its removal by Stop can be seen.
    app->SaveState();
    ASSERT_TRUE(Exists(app->StateFile()));
    const std::string stateFile = app->StateFile();
    WriteFile(RunMarkerFile(*TakeJobContext()), "marker");

    // While not running, Stop puts the state back to not-installed. It removes the state file but
    // keeps the download-info file, removes the marker and cache, and records no cancel.
    app->Stop();
    EXPECT_EQ(app->State(), TAppState::asNotInstalled);
    EXPECT_FALSE(Exists(stateFile));
    EXPECT_TRUE(Exists(app->DwnInfoFile()));
    EXPECT_FALSE(Exists(RunMarkerFile(*TakeJobContext())));
    EXPECT_FALSE(Exists(setupDir)) << "the engine's Cancel discards the cache working copy";
    EXPECT_FALSE(app->Cancelled());
}

TEST_F(AppJobTest, SuspendWhileNotRunningKeepsStateAndMarker)
{
    auto app = NewApp();
    const std::string setupDir = SetupDirOf(*app);
    fs::create_directories(setupDir);
    WriteFile(RunMarkerFile(*TakeJobContext()), "marker");
    // 37 appears in the suspended log line as "[37%]".
    app->SetProgressPerc(37);

    // While not running, Suspend writes the state file and keeps the marker and the cache.
    app->Suspend();
    EXPECT_EQ(app->State(), TAppState::asInstallingSuspended);
    EXPECT_EQ(app->StateInfo(), TextSuspended);
    EXPECT_TRUE(Exists(app->StateFile()));
    EXPECT_TRUE(Exists(RunMarkerFile(*TakeJobContext())));
    EXPECT_TRUE(Exists(setupDir));
    EXPECT_NE(Log().find("stlgSuspended"), std::string::npos);
    EXPECT_NE(Log().find(app->NameVers(true, true, true) + " [37%]"), std::string::npos);
    EXPECT_FALSE(app->Cancelled());
    EXPECT_EQ(app->OpCancel(), TOpCancel::opcNone);
}

TEST_F(AppJobTest, UninstallNeverUsesAStateFile)
{
    auto app = NewApp(TSyncOp::sncopUninstall);
    const std::string setupDir = SetupDirOf(*app);
    fs::create_directories(setupDir);
    // An uninstall writes neither file.
    app->SaveState();
    EXPECT_FALSE(Exists(app->StateFile()));
    EXPECT_FALSE(Exists(app->DwnInfoFile()));
    // Written by hand to stand for another job's state; LoadState must refuse it and leave it in
    // place.
    XmlSaveToFile(app->StateFile(), "<App State=\"12\" />");
    EXPECT_FALSE(app->LoadState());
    EXPECT_TRUE(Exists(app->StateFile())) << "an uninstall leaves another job's state alone";
    EXPECT_FALSE(app->AskRetry());
}

// The ladder for code 175012 with a proxy switched on and an existing "servers" file.
TEST_F(AppJobTest, RetryLadderWritesServersValuesInOrderAndStopsWithTheErrorText)
{
    TRecordingManager manager;
    TConfigProxy proxy;
    proxy.ExistProxy = true;
    proxy.Host = "127.0.0.1";
    proxy.Port = "3128";
    // Proxy switched on with host and port, so the proxy row of the ladder applies.
    auto app = NewApp(TSyncOp::sncopInstall, &manager, proxy);
    const std::string servers = app->ServersFile();
    fs::create_directories(app->SvnConfigDir());
    // The servers file holds only a commented-out timeout; the first row must add an active line.
    WriteFile(servers, "### Servers\n[groups]\n[global]\n# http-timeout = 0\n");

    const ESvnError failure("Timeout was reached", {175012});
    bool cancel = true;
    TOpCancel op = TOpCancel::opcError;
    // Records a Subversion failure with code 175012, which AskRetry then walks the ladder for.
    app->EngineCancel(cancel, op, &failure);
    ASSERT_TRUE(app->IsSvnError());
    // Read once; each ladder row logs it after the row's name.
    const std::string nameVers = app->NameVers(true, true, true);

    // Step 1 writes timeout 60 and no chunked setting yet, and does not call the manager.
    EXPECT_TRUE(app->AskRetry());
    EXPECT_EQ(app->RetryLast(), TRetryType::rtHttpCodError);
    EXPECT_NE(ReadFile(servers).find("http-timeout = 60\n"), std::string::npos) << ReadFile(servers);
    EXPECT_EQ(ReadFile(servers).find("http-chunked-requests"), std::string::npos);
    EXPECT_NE(Log().find("rtHttpCodError:175012 " + nameVers), std::string::npos);
    EXPECT_TRUE(manager.Calls.empty());

    // Step 2 calls the manager once with the code and false.
    EXPECT_TRUE(app->AskRetry());
    EXPECT_EQ(app->RetryLast(), TRetryType::rtHttpProxyError);
    ASSERT_EQ(manager.Calls.size(), 1u);
    EXPECT_EQ(manager.Calls[0], std::make_pair(175012, false));
    EXPECT_NE(Log().find("rtHttpProxyError:175012 " + nameVers), std::string::npos);

    // Step 3 turns chunked requests off and keeps the timeout.
    EXPECT_TRUE(app->AskRetry());
    EXPECT_EQ(app->RetryLast(), TRetryType::rtHttpNoChunkedRequests);
    const std::string text = ReadFile(servers);
    EXPECT_NE(text.find("http-timeout = 60"), std::string::npos);
    EXPECT_NE(text.find("http-chunked-requests = no"), std::string::npos);
    EXPECT_NE(Log().find("rtHttpNoChunkedRequests " + nameVers), std::string::npos);

    // Step 4 switches the URL to https, both in the job and in its engine.
    EXPECT_TRUE(app->AskRetry());
    EXPECT_EQ(app->RetryLast(), TRetryType::rtHttps);
    EXPECT_EQ(app->AppInfo().DatiApp.SvnURL, "https://127.0.0.1:1/svn/calc");
    EXPECT_EQ(app->Engine().AppInfo().DatiApp.SvnURL, "https://127.0.0.1:1/svn/calc");

    // Step 5 puts the URL back to http and removes the whole Subversion config folder.
    EXPECT_TRUE(app->AskRetry());
    EXPECT_EQ(app->RetryLast(), TRetryType::rtHttpsDefault);
    EXPECT_EQ(app->AppInfo().DatiApp.SvnURL, "http://127.0.0.1:1/svn/calc"); // back after the https step
    EXPECT_FALSE(Exists(app->SvnConfigDir()));
    EXPECT_NE(Log().find("rtHttpsDefault " + nameVers), std::string::npos);

    // No message is shown before the ladder runs out.
    EXPECT_TRUE(FrontEnd->Taken().empty());
    // Step 6 gives up: false, RetryLast reset to rtNone and one error box holding the code and its
    // text.
    EXPECT_FALSE(app->AskRetry());
    EXPECT_EQ(app->RetryLast(), TRetryType::rtNone);
    const auto messages = FrontEnd->Taken();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "[175012] " + SvnErrorText(175012));
    EXPECT_EQ(messages[0].Caption, "ATTENZIONE");
    // Only the icon bits of the flags are compared.
    EXPECT_EQ(messages[0].Flags & 0xF0u, Platform::MB_ICONERROR);

    // The seventh failure starts again: the servers file went with the folder, so the first row
    // applies nothing and the proxy row is the first to run.
    EXPECT_TRUE(app->AskRetry());
    EXPECT_EQ(app->RetryLast(), TRetryType::rtHttpProxyError);
    EXPECT_EQ(manager.Calls.size(), 2u);
}

TEST_F(AppJobTest, RetryLadderRowsThatApplyNothingPassOn)
{
    // Without a proxy and with code 120106 the ladder writes compression, then chunked requests.
    auto app = NewApp();
    fs::create_directories(app->SvnConfigDir());
    // Only a [global] section, so each row appends its line below it.
    WriteFile(app->ServersFile(), "[global]\n");
    const ESvnError failure("compression", {120106});
    bool cancel = true;
    TOpCancel op = TOpCancel::opcError;
    app->EngineCancel(cancel, op, &failure);
    EXPECT_TRUE(app->AskRetry());
    // Exact text: the first row appends one line.
    EXPECT_EQ(ReadFile(app->ServersFile()), "[global]\nhttp-compression = no\n");
    EXPECT_TRUE(app->AskRetry());
    EXPECT_EQ(app->RetryLast(), TRetryType::rtHttpNoChunkedRequests);
    EXPECT_NE(ReadFile(app->ServersFile()).find("http-compression = no\n"), std::string::npos);
    EXPECT_NE(ReadFile(app->ServersFile()).find("http-chunked-requests = no\n"), std::string::npos);

    // A missing "servers" file stops the ladder where it is; a failure that is not Subversion's
    // never retries.
    auto other = NewApp();
    const ESvnError unknown("refused", {111});
    cancel = true;
    op = TOpCancel::opcError;
    other->EngineCancel(cancel, op, &unknown);
    // The folder is removed after the failure was recorded, so the ladder finds no servers file.
    fs::remove_all(other->SvnConfigDir());
    // Both requests refuse and leave RetryLast at rtHttpProxyError, the row where the ladder
    // stopped.
    EXPECT_FALSE(other->AskRetry());
    EXPECT_EQ(other->RetryLast(), TRetryType::rtHttpProxyError);
    EXPECT_FALSE(other->AskRetry());
    EXPECT_EQ(other->RetryLast(), TRetryType::rtHttpProxyError);

    auto plain = NewApp();
    const ESyncEngineException step("SVN checkout fallito", 6);
    cancel = true;
    op = TOpCancel::opcError;
    // An engine step failure is not a Subversion error, so AskRetry refuses and RetryLast stays
    // rtNone.
    plain->EngineCancel(cancel, op, &step);
    EXPECT_FALSE(plain->AskRetry());
    EXPECT_EQ(plain->RetryLast(), TRetryType::rtNone);
}

TEST(AppChecks, MinimumSystemVersionMessages)
{
    TAppInfo app = JobApp("http://x");
    EXPECT_EQ(WinMinVersionProblem(app, 0, 0, false), "") << "an unknown system always passes";
    app.DatiApp.WinMinVersion = "Windows 7";
    // 24 passes and 14 fails against a minimum of Windows 7.
    EXPECT_EQ(WinMinVersionProblem(app, 24, 0, false), "");
    const std::string head =
        "Impossibile installare l'applicazione, versione del sistema operativo non supportata!\r\n\r\nVersione minima "
        "richiesta: ";
    EXPECT_EQ(WinMinVersionProblem(app, 14, 0, true), head + "Windows 7.");
    app.DatiApp.SPKMinVersion = 1;
    // With a service-pack minimum of 1, service pack 1 passes and service pack 0 fails on the same
    // version.
    EXPECT_EQ(WinMinVersionProblem(app, 17, 1, true), "");
    EXPECT_EQ(WinMinVersionProblem(app, 17, 0, true), head + "Windows 7 Service Pack 1.");
    app.DatiApp.Is64bit = true;
    // Requiring 64 bit appends " - 64 bit" to the requirement.
    EXPECT_EQ(WinMinVersionProblem(app, 17, 1, false), head + "Windows 7 Service Pack 1 - 64 bit.");
    app.DatiApp.SPKMinVersion = 0;
    app.DatiApp.WinMinVersion = "";
    // Without a system name or service pack, the requirement keeps only " 64 bit.".
    EXPECT_EQ(WinMinVersionProblem(app, 17, 0, false), head + " 64 bit.");
}

TEST_F(AppJobTest, ApplicationInUseThroughProcessAndMappedModules)
{
    // A program that maps a library named like the application, and a process named like it.
    auto app = NewApp();
    // No such process yet, so the check passes and shows no message.
    EXPECT_TRUE(app->CheckApplicationExecution());
    EXPECT_TRUE(FrontEnd->Taken().empty());

    const fs::path program = fs::path(app->AppInfo().AppExeName()).filename();
    const std::string dir = TestTmp() + "/inuse/";
    fs::create_directories(dir);
    // Copy of "sleep" named like the program file: a running process with that image name.
    const std::string copy = dir + program.string();
    fs::copy_file("/bin/sleep", copy);
    fs::permissions(copy, fs::perms::owner_all);
    // The child runs the copy for 30 s; _exit(127) runs only if exec fails, so the child never
    // returns into the test.
    const pid_t child = fork();
    if (child == 0) {
        execl(copy.c_str(), copy.c_str(), "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    bool seen = false;
    // Polls up to 100 times, 20 ms apart (about 2 s), until the check sees the process.
    for (int i = 0; i < 100 && !seen; ++i) {
        seen = !app->CheckApplicationExecution();
        if (!seen)
            usleep(20000);
    }
    // Killed and reaped before the expectations, so no child outlives the test.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(seen);
    const auto messages = FrontEnd->Taken();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().Text, TextModulesInUse);
    EXPECT_EQ(messages.back().Caption, "ATTENZIONE");
    // The child has been reaped, so the check passes again.
    EXPECT_TRUE(app->CheckApplicationExecution()) << "the process has gone";
}

TEST_F(AppJobTest, ApplicationInUseThroughAMappedOcxOrDll)
{
    auto app = NewApp();
    const fs::path program = fs::path(app->AppInfo().AppExeName()).filename();
    for (const char* extension : {".ocx", ".dll"}) {
        SCOPED_TRACE(extension);
        fs::path module = fs::path(TestTmp()) / program;
        module.replace_extension(extension);
        // A 4096-byte file named like the program with the extension, for the child to map.
        WriteFile(module.string(), std::string(4096, 'm'));
        // A process that maps the module the way a loader does, then waits.
        const std::string script = "import mmap,sys,time\nf=open(sys.argv[1],'rb')\n"
                                   "m=mmap.mmap(f.fileno(),0,access=mmap.ACCESS_READ)\nprint('mapped',flush=True)\n"
                                   "time.sleep(30)\n";
        // The pipe carries the child's "mapped" line, so the check runs only once the mapping
        // exists.
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        if (child == 0) {
            // The child's standard output goes into the pipe.
            dup2(pipeFds[1], 1);
            execlp("python3", "python3", "-c", script.c_str(), module.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent closes its write end, so the read ends at EOF if the child dies before
        // printing.
        close(pipeFds[1]);
        char buffer[16] = {};
        // Blocks until the child prints or exits; reading at most 15 bytes leaves room for the
        // terminating zero.
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
        close(pipeFds[0]);
        EXPECT_GT(got, 0);
        // While the module is mapped the check refuses.
        EXPECT_FALSE(app->CheckApplicationExecution());
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        EXPECT_TRUE(app->CheckApplicationExecution());
    }
    // One message for each extension.
    EXPECT_EQ(FrontEnd->Taken().size(), 2u);
}

TEST_F(AppJobTest, SyncronizeInstallinfoTakesANewerInstalledRelease)
{
    auto app = NewApp();
    TAppInfo installed = JobApp("http://127.0.0.1:1/svn/calc-new", 105, 7);
    // Installed info for release 105 at another URL, with a different library folder and not
    // master.
    installed.DllDirSvn = "/elsewhere/";
    installed.IsMaster = false;
    fs::create_directories(app->InstallDirUpdater());
    // Written where the job looks for its installed info.
    ASSERT_TRUE(installed.SaveToFile(app->AppInfo().AppInstallInfoName(false)));

    // A newer installed release: the job takes its release and URL but keeps its own library
    // folder and master flag, and the engine sees the new release too.
    app->SyncronizeInstallinfo();
    EXPECT_EQ(app->IdRilascio(), 105);
    EXPECT_EQ(app->AppInfo().DatiApp.SvnURL, "http://127.0.0.1:1/svn/calc-new");
    EXPECT_EQ(app->AppInfo().DllDirSvn, TestTmp() + "/Resource/svn/") << "the job's library folder stays";
    EXPECT_TRUE(app->AppInfo().IsMaster);
    EXPECT_EQ(app->Engine().AppInfo().DatiApp.Id_RilascioOrvoStore, 105);

    // An older or equal installed release changes nothing.
    auto newer = std::make_unique<TApp>(nullptr, TConfigProxy{}, JobApp("http://127.0.0.1:1/svn/calc", 110),
                                        TSyncOp::sncopUpdate, nullptr, TakeJobContext());
    // A job already at release 110 keeps its release and URL.
    newer->SyncronizeInstallinfo();
    EXPECT_EQ(newer->IdRilascio(), 110);
    EXPECT_EQ(newer->AppInfo().DatiApp.SvnURL, "http://127.0.0.1:1/svn/calc");
}
