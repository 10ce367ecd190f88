/*
 * Run takes over SIGINT and SIGTERM on a waiter thread whose handler only queues OnSignal onto the
 * dispatcher. It then builds the manager with ManagerUpdate as its update callback, shows the
 * application info, asks the question and runs the dispatcher loop until ManagerUpdate or
 * Terminate quits it with an exit code. AskToStart uses the same loop with a reader thread, so a
 * signal during the question is also served on the main thread. FStarted separates the two phases:
 * before it a signal answers no, and after it a signal suspends a running job and updates are
 * printed. Progress is one rewritten line on a terminal and one new line per visible change
 * elsewhere.
 */
#include "Ui/Console/ConsoleMainForm.h"

#include "Session/UnprotectedAddresses.h"

#include "Platform/SignalWaiter.h"
#include "Platform/Terminal.h"
#include "Session/StartupContext.h"
#include "Startup/StartupSequence.h"
#include "Session/WorkingFolders.h"
#include "Utils/SecretMask.h"
#include "Base/TextUtils.h"
#include "Base/UiText.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace OrvoStore {

// Progress is rewritten in place only when the output stream is a terminal; pipes and logs get
// whole lines instead.
TConsoleMainForm::TConsoleMainForm(std::FILE* AOut, int AInputFd)
    : FOut(AOut), FInputFd(AInputFd), FIsTerminal(Platform::IsTerminal(fileno(AOut)))
{
}

int TConsoleMainForm::Run(const std::function<void()>& AOnSignalsBlocked)
{
    // The dispatcher is registered as the main thread before the manager exists, and it is
    // unregistered only after the manager is destroyed.
    FDispatcher = std::make_shared<TConsoleMainThread>();
    SetMainThread(FDispatcher);
    // The handler runs on the waiter's own thread, so it only queues OnSignal; its copy of the
    // shared pointer keeps the dispatcher alive for as long as the handler exists.
    Platform::TSignalWaiter signals({SIGINT, SIGTERM}, [dispatcher = FDispatcher, this](int s) {
        dispatcher->Queue([this, s] { OnSignal(s); });
    });
    if (AOnSignalsBlocked)
        AOnSignalsBlocked();

    // The code stays SetupExitError when there is no master application, unless a suspended
    // operation is declined.
    int code = SetupExitError;
    FManager = std::make_unique<TAppManager>(OperationOfCommandLine(), [this] { ManagerUpdate(); }, this, FDispatcher,
                                             TakeJobContext());
    if (!FManager->MasterApp()) {
        std::fprintf(FOut, "%s\n",
                     (OperationOfCommandLine() == TSyncOp::sncopUninstall
                          ? Tr("Console", "Nessuna installazione trovata accanto al programma di disinstallazione.")
                          : Tr("Console", "Nessuna applicazione da installare."))
                         .c_str());
    } else {
        ShowAppInfo();
        // Silent mode skips the question; otherwise a negative answer, the end of the input or a
        // signal gives false.
        const bool start = Startup().CommandLine.IsSilentMode() || AskToStart();
        if (!start) {
            // Declining leaves a suspended state in place, so the exit code says suspended rather
            // than error.
            code = FManager->IsStateSuspended() ? SetupExitSuspended : SetupExitError;
            std::fprintf(FOut, "%s\n", Tr("Console", "Operazione non avviata.").c_str());
        } else if (FTerminated) {
            code = SetupExitError;
        } else {
            FStarted = true;
            // Once the manager starts, the loop runs until ManagerUpdate or Terminate quits it
            // with the exit code.
            if (FManager->Run())
                code = FDispatcher->Run();
            else
                code = SetupExitError;
            // The state the operation ended in, also when its last notification came after the
            // loop was told to end.
            PrintProgress(false);
            EndProgressLine();
            PrintResult(code);
        }
    }
    std::fflush(FOut);
    // The manager is destroyed before the main thread is unset, because it was built with the
    // dispatcher.
    FManager.reset();
    SetMainThread(nullptr);
    return code;
}

void TConsoleMainForm::ShowAppInfo()
{
    // This is only called when a master application is present, since Run checks for one first.
    TApp& master = *FManager->MasterApp();
    std::string version = master.ProductVers(false, true, true);
    if (master.Is64bit())
        version += "     " + master.TipoSistema();
    const bool createBoot = OperationOfCommandLine() == TSyncOp::sncopCreateBoot;
    std::fprintf(FOut, "%s\n", master.AppName().c_str());
    std::fprintf(FOut, "%s %s\n", Tr("Console", "Versione:").c_str(), version.c_str());
    // A language extension of "XX", in any letter case, hides the language line.
    if (TextUpperCase(master.LngExt()) != "XX")
        std::fprintf(FOut, "%s %s\n", Tr("Console", "Lingua:").c_str(), master.LngStr().c_str());
    if (createBoot)
        std::fprintf(FOut, "%s %s\n", Tr("Console", "L'applicazione sarà scaricata in:").c_str(), master.BootPath().c_str());
    else
        std::fprintf(FOut, "%s %s\n", Tr("Console", "Cartella di installazione:").c_str(), master.InstallDir().c_str());
    // One line is printed for each plain-http address of the manager's context.
    for (const std::string& url : UnprotectedAddresses(FManager->Context()))
        std::fprintf(FOut, "%s %s\n", Tr("Console", "Connessione non protetta (http):").c_str(), url.c_str());
    std::string subtitle;
    switch (OperationOfCommandLine()) {
    case TSyncOp::sncopUninstall: subtitle = Tr("Console", "Disinstallazione dell'applicazione"); break;
    case TSyncOp::sncopCreateBoot: subtitle = Tr("Console", "Scarica l'applicazione per installarla su un altro PC"); break;
    default:
        subtitle = FManager->IsModify() ? Tr("Console", "Ripristina l'applicazione nel PC")
                                        : Tr("Console", "Scarica l'applicazione e installala su questo PC");
        break;
    }
    std::fprintf(FOut, "%s\n", subtitle.c_str());
    if (FManager->IsStateSuspended()) {
        // An empty step name falls back to the generic "il setup" text.
        const std::string step = FManager->StepName().empty() ? Tr("Console", "il setup") : FManager->StepName();
        std::fprintf(FOut, "%s\n",
                     FormatText(Tr("Console", "Operazione sospesa: %s riprende da dove si era fermata."), {step}).c_str());
    }
    std::fflush(FOut);
}

bool TConsoleMainForm::AskToStart()
{
    std::fprintf(FOut, "%s ", Tr("Console", "Procedere? [s/N]").c_str());
    std::fflush(FOut);
    std::atomic<bool> stop{false};
    // The reader thread turns the answer into a queued Quit(1) for yes or Quit(0) otherwise. This
    // lets the main thread wait in the dispatcher loop and serve a signal in the meantime.
    std::thread reader([this, &stop] {
        std::string line;
        const bool read = Platform::ReadLine(FInputFd, line, stop);
        // Once stop is set the loop has already ended, so the answer is dropped rather than
        // queuing a Quit that would end a later Run.
        if (stop.load())
            return;
        FDispatcher->Queue([this, yes = read && IsYesAnswer(line)] { FDispatcher->Quit(yes ? 1 : 0); });
    });
    const int answer = FDispatcher->Run();
    // Setting stop asks ReadLine to give up, and the join waits for the reader to do so.
    stop = true;
    reader.join();
    std::fprintf(FOut, "\n");
    // A signal served in the same loop counts as no, whatever was answered.
    return answer == 1 && !FTerminated;
}

void TConsoleMainForm::OnSignal(int)
{
    if (!FStarted) {
        // Before the start the signal answers "no".
        FTerminated = true;
        FDispatcher->Quit(0);
        return;
    }
    // After the start, a signal is acted on only while the manager is running; otherwise it is
    // ignored.
    if (FManager && FManager->InRunning()) {
        EndProgressLine();
        std::fprintf(FOut, "%s\n", Tr("Console", "Sospensione in corso...").c_str());
        std::fflush(FOut);
        // The job then ends suspended, and ManagerUpdate sees the suspended state and quits with
        // SetupExitSuspended.
        FManager->Suspend();
    }
}

void TConsoleMainForm::ManagerUpdate()
{
    // Updates that come before the start are ignored, and once FEnding is set no second Quit is
    // made.
    if (!FStarted || FEnding)
        return;
    PrintProgress(false);
    if (FManager->InRunning())
        return;
    int code = -1;
    TApp* current = FManager->CurrentApp();
    // The outcome is checked in this order: success of the whole operation, then suspension, then
    // error. A finished current job without an overall result means more jobs follow.
    if (FManager->IsUpdated() || FManager->IsUnistalled() || FManager->IsBootCreated())
        code = SetupExitSuccess;
    else if (FManager->IsStateSuspended())
        code = SetupExitSuspended; // also after a lost connection, which has its error text
    else if (FManager->InError())
        code = SetupExitError;
    else if (current && (current->IsUpdated() || current->IsBootCreated()))
        return; // the manager starts the next job
    else
        code = SetupExitError;
    // FEnding makes every later update return at once, so Quit is called only once.
    FEnding = true;
    FDispatcher->Quit(code);
}

void TConsoleMainForm::PrintProgress(bool AForce)
{
    TConsoleProgress p;
    if (OperationOfCommandLine() != TSyncOp::sncopUninstall)
        p.StepName = Trim(FManager->StepName());
    p.StateInfo = FManager->StateInfo();
    p.Percent = FManager->ProgressPerc();
    const bool error = !FManager->InfoError().empty();
    // The bar and its detail are shown only while running or suspended, and only when there is no
    // error text.
    p.ShowBar = (FManager->InRunning() || FManager->IsSuspended()) && !error;
    p.Detail = p.ShowBar ? FManager->StateDetail() : std::string();
    // Without a size in bytes (a file:// repository) the bytes say nothing: the files done do.
    if (p.ShowBar && FManager->InDownloading() && FManager->DimensioneDwn() <= 0 && FManager->CurrentApp())
        p.Detail = FilesDoneText(FManager->CurrentApp()->nStep(), FManager->CurrentApp()->MaxStep());
    // A job that is done shows a full bar whatever its last phase counted up to; so does the
    // whole operation once it has ended well.
    const TApp* current = FManager->CurrentApp();
    const bool jobDone = current && (current->IsUpdated() || current->IsBootCreated() || current->IsUnistalled());
    p.Completed = !error && (jobDone || (!FManager->InRunning() && (FManager->IsUpdated() || FManager->IsUnistalled() ||
                                                                    FManager->IsBootCreated())));
    std::string line = FormatConsoleProgress(p);
    // An unchanged line is written again only when AForce is true.
    if (line.empty() || (line == FLastLine && !AForce))
        return;
    if (FIsTerminal) {
        const int columns = Platform::TerminalColumns(fileno(FOut));
        // The carriage return and erase-line sequence rewrite the same terminal line, and one
        // column is left free so the text does not wrap; for example, 80 columns fit the line to
        // 79.
        std::fprintf(FOut, "\r\x1b[K%s", FitColumns(line, columns > 1 ? columns - 1 : 0).c_str());
        FLineOpen = true;
    } else {
        // A log or a pipe gets a new line when the step, the state or the percentage shown
        // changes (a completed operation shows 100%).
        const bool waiting = p.Detail.rfind(Tr("Job", TextWaitingForServer), 0) == 0;
        const std::string key = p.StepName + "\n" + p.StateInfo + "\n" +
                                std::to_string(p.Completed ? 100 : p.Percent) + (waiting ? "\nwaiting" : "");
        if (key == FLastKey && !AForce)
            return;
        FLastKey = key;
        std::fprintf(FOut, "%s\n", line.c_str());
    }
    FLastLine = line;
    std::fflush(FOut);
}

void TConsoleMainForm::EndProgressLine()
{
    // Closes an open terminal progress line so the next text starts on a line of its own.
    if (FLineOpen) {
        std::fprintf(FOut, "\n");
        FLineOpen = false;
    }
}

void TConsoleMainForm::PrintResult(int ACode)
{
    switch (ACode) {
    case SetupExitSuccess:
        // On success the output names where the result is: the boot folder for a download, or the
        // install folder for an install.
        if (OperationOfCommandLine() == TSyncOp::sncopUninstall)
            std::fprintf(FOut, "%s\n", Tr("Console", "Rimozione completata.").c_str());
        else if (OperationOfCommandLine() == TSyncOp::sncopCreateBoot)
            std::fprintf(FOut, "%s %s\n", Tr("Console", "L'applicazione è stata scaricata in:").c_str(),
                         FManager->MasterApp()->BootPath().c_str());
        else
            std::fprintf(FOut, "%s %s\n", Tr("Console", "L'installazione è stata completata in:").c_str(),
                         FManager->MasterApp()->InstallDir().c_str());
        break;
    case SetupExitSuspended:
        // A suspension the user did not ask for (a lost connection) says why, with the reason
        // the log keeps (a redirect loop, a body longer than announced, a server too slow).
        if (!FManager->InfoError().empty()) {
            std::fprintf(FOut, "%s\n", FManager->InfoError().c_str());
            // The reason is printed only when it is non-empty and differs from the error text,
            // with any credentials in URLs masked.
            const std::string reason = MaskUrlCredentials(Trim(FManager->MsgException()));
            if (!reason.empty() && reason != Trim(FManager->InfoError()))
                std::fprintf(FOut, "%s %s\n", Tr("Console", "Motivo:").c_str(), reason.c_str());
        }
        std::fprintf(FOut, "%s\n", Tr("Console", "Operazione sospesa. Avvia di nuovo il setup per riprendere.").c_str());
        break;
    default: {
        // An empty error text gives the generic "not completed" line.
        const std::string error = FManager->InfoError();
        std::fprintf(FOut, "%s\n",
                     (error.empty() ? Tr("Console", "Operazione non completata.")
                                    : Tr("Console", "ERRORE:") + " " + error)
                         .c_str());
        // The user's text is general; the reason the log keeps is shown too (without secrets).
        const std::string reason = MaskUrlCredentials(Trim(FManager->MsgException()));
        if (!reason.empty() && reason != Trim(error))
            std::fprintf(FOut, "%s %s\n", Tr("Console", "Motivo:").c_str(), reason.c_str());
        break;
    }
    }
    std::fflush(FOut);
}

bool TConsoleMainForm::ShowProxyDialog(TAppManager&, TConfigProxy&, int ACodError)
{
    EndProgressLine();
    // A zero error code adds nothing; for example, 407 adds " (errore 407)".
    const std::string code =
        ACodError ? " " + FormatText(Tr("Console", "(errore %s)"), {std::to_string(ACodError)}) : std::string();
    const std::string text = FormatText(
        Tr("Console", "Impostazioni proxy: modificarle nella sezione [Proxy] di %s e riavviare il setup%s."),
        {GetConfigStoreFile(), code});
    std::fprintf(FOut, "%s\n", text.c_str());
    std::fflush(FOut);
    // The console cannot edit the proxy settings, so it only prints where to change them and
    // returns false.
    return false;
}

void TConsoleMainForm::Terminate()
{
    // Setting FEnding keeps ManagerUpdate from calling Quit again after this one.
    FTerminated = true;
    FEnding = true;
    FDispatcher->Quit(SetupExitError);
}

} // namespace OrvoStore
