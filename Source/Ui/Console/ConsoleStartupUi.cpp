/*
 * Runs the start-up on a terminal, writing its messages to the stream it was given. When a choice
 * of setup is needed it is read from standard input first, and the console main form runs only if
 * that choice succeeds. While the form runs, a single-instance listener answers later starts. The
 * elevation request prints the sudo command to run and starts nothing itself.
 */
#include "Ui/Console/ConsoleStartupUi.h"

#include "Ui/Console/ConsoleChooser.h"
#include "Ui/Console/ConsoleMainForm.h"
#include "Ui/Console/ConsoleTexts.h"
#include "Startup/SetupChooser.h"
#include "Startup/StartupSequence.h"
#include "Session/StartupContext.h"
#include "Base/UiText.h"
#include "Ui/Texts/UiLanguage.h"

#include <cstdio>
#include <unistd.h>

namespace OrvoStore {
namespace {

// The text as one word for a POSIX shell, to be copied by the user.
std::string ShellQuoted(const std::string& text)
{
    // Text made only of the listed characters is returned bare; anything else, the empty string
    // included, is wrapped in single quotes with each inner quote written as '\'' (close, escaped
    // quote, reopen), so it's becomes 'it'\''s'.
    if (!text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,+@%") == std::string::npos)
        return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

TConsoleStartupUi::TConsoleStartupUi(std::FILE* out) : FOut(out) { UseConsoleTexts(); }

void TConsoleStartupUi::SetLanguage(const std::string& code) { FLanguage = SelectUiLanguage(code); }

int TConsoleStartupUi::RunMainForm()
{
    const auto& ctx = Startup();
    if (IsChooserNeeded()) {
        const int index = AskChooserIndex(ChooserAppNames(), FOut, STDIN_FILENO);
        // A refused choice prints a message and ends with SetupExitError before the form is built.
        if (!ChooseSetup(index)) {
            std::fprintf(FOut, "%s\n", Tr("Console", "Operazione non avviata.").c_str());
            std::fflush(FOut);
            return SetupExitError;
        }
    }
    TConsoleMainForm form(FOut, STDIN_FILENO);
    // The listener starts from the form's callback and is stopped once Run returns, so it answers
    // only while the form is running.
    const int code = form.Run([this, &ctx] {
        // A second start of the same setup finds this one and ends.
        FListener.Start(ctx.MasterApp.IDLicenza, [](int) {});
    });
    FListener.Stop();
    return code;
}

// The stop callback is ignored here; only the message is printed.
void TConsoleStartupUi::ShowNetworkWait(const std::string& text, std::function<void()>)
{
    std::fprintf(FOut, "%s %s\n", text.c_str(), Tr("Console", "Premere Ctrl+C per interrompere.").c_str());
    std::fflush(FOut);
}

int TConsoleStartupUi::RunElevated()
{
    const auto& ctx = Startup();
    // The command is rebuilt from the executable and every parameter, each quoted separately so
    // the user can paste it as it is.
    std::string command = "sudo " + ShellQuoted(ctx.ExecutableFile);
    for (const std::string& parameter : ctx.CommandLine.Parameters())
        command += " " + ShellQuoted(parameter);
    std::fprintf(stderr, "%s\n  %s\n",
                 Tr("Console", "Il programma di installazione deve essere eseguito come amministratore:").c_str(),
                 command.c_str());
    std::fflush(stderr);
    // Returns -1 after printing.
    return -1;
}

} // namespace OrvoStore
