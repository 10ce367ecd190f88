#include "Ui/Qt/QtStartupUi.h"

#include "Session/MainThread.h"
#include "Platform/Process.h"
#include "Platform/SystemInfo.h"
#include "Session/StartupContext.h"
#include "Startup/SetupChooser.h"
#include "Startup/StartupSequence.h"
#include "Ui/Qt/WinAboutIniziale.h"
#include "Ui/Qt/WinMainStore.h"
#include "Ui/Qt/WinMainTrayIco.h"
#include "Ui/Qt/WinSelectSetup.h"
#include "Ui/Texts/UiLanguage.h"

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <filesystem>

namespace OrvoStore {
namespace {

// pkexec's own answers: the user dismissed the dialog (126) or was not authorised (127).
constexpr int PkexecDismissed = 126;
constexpr int PkexecNotAuthorised = 127;

// "de_DE.UTF-8", "pt_BR@latin", "de:en": letters, digits and "_.-@:" only, never a path.
bool IsPlainLocaleName(const std::string& value)
{
    if (value.size() > 200 || value.front() == '.')
        return false;
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-' || c == '@' || c == ':';
    });
}

} // namespace

void TQtStartupUi::SetLanguage(const std::string& code) { FLanguage = SelectUiLanguage(code); }

void TQtStartupUi::ShowSplash()
{
    // The process the user started hands over to its temporary copy within a blink; the copy's
    // splash is the one the user sees, shown once until the main window replaces it. The first
    // process shows one only when it has something to say (a network wait).
    if (Startup().CommandLine.IsTempCopy())
        OrvoStore::ShowSplash();
}
void TQtStartupUi::ShowSplashInfo() { OrvoStore::ShowSplashInfo(); }
void TQtStartupUi::HideSplash() { OrvoStore::HideSplash(); }
void TQtStartupUi::ShowNetworkWait(const std::string& text, std::function<void()> onStop)
{
    ShowSplashWait(QString::fromStdString(text), std::move(onStop));
}
void TQtStartupUi::HideNetworkWait() { EndSplashWait(); }

int TQtStartupUi::RunMainForm()
{
    int exitCode = SetupExitError;
    QEventLoop loop;
    // A window may close while it is being put on the screen; the loop must not wait then.
    bool closed = false;
    if (IsChooserNeeded()) {
        TWinSelectSetup chooser([&](int code) {
            exitCode = code;
            closed = true;
            loop.quit();
        });
        auto dispatcher = CurrentMainThread();
        FListener.Start(Startup().MasterApp.IDLicenza, [dispatcher, &chooser](int parameter) {
            dispatcher->Queue([&chooser, parameter] { chooser.OnInstanceMessage(parameter); });
        });
        chooser.show();
        ReplaceSplashWith(chooser);
        if (!closed)
            loop.exec();
        FListener.Stop();
        dispatcher->ProcessPendingCalls();
        return exitCode;
    }
    TWinMainStore window([&](int code) {
        exitCode = code;
        closed = true;
        loop.quit();
    });
    if (!window.HasMaster()) {
        OrvoStore::HideSplash();
        return window.ExitCode();
    }
    TWinMainTrayIco tray(window);
    // Another start of the same setup brings this window forward.
    auto dispatcher = CurrentMainThread();
    FListener.Start(Startup().MasterApp.IDLicenza, [dispatcher, &window](int parameter) {
        dispatcher->Queue([&window, parameter] { window.OnInstanceMessage(parameter); });
    });
    window.show();
    ReplaceSplashWith(window);
    if (!closed)
        loop.exec();
    FListener.Stop();
    // Calls the listener queued before it stopped must not reach the window any more.
    dispatcher->ProcessPendingCalls();
    return exitCode;
}

std::vector<std::string> ElevationCommand(const std::string& program, const std::vector<std::string>& parameters)
{
    // pkexec starts the program with a clean environment: what the windows need is passed on.
    std::vector<std::string> argv = {"pkexec", "/usr/bin/env"};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "ORVOSTORE_ROOT", "ORVOSTORE_FRONTEND", "QT_QPA_PLATFORM"}) {
        std::string value = Platform::EnvironmentValue(name);
        if (std::string(name) == "XAUTHORITY" && value.empty()) {
            const std::string home = Platform::EnvironmentValue("HOME");
            if (!home.empty() && std::filesystem::exists(home + "/.Xauthority"))
                value = home + "/.Xauthority";
        }
        if (!value.empty())
            argv.push_back(std::string(name) + "=" + value);
    }
    // The user's language goes along; only plain locale names (a path would have root load
    // locale files the user chose).
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        const std::string value = Platform::EnvironmentValue(name);
        if (!value.empty() && IsPlainLocaleName(value))
            argv.push_back(std::string(name) + "=" + value);
    }
    argv.push_back(program);
    argv.insert(argv.end(), parameters.begin(), parameters.end());
    return argv;
}

int TQtStartupUi::RunElevated()
{
    const auto& ctx = Startup();
    OrvoStore::HideSplash();
    Platform::TSpawnOptions options;
    options.Wait = true;
    const Platform::TSpawnResult result = Platform::Spawn(ElevationCommand(ctx.ExecutableFile, ctx.CommandLine.Parameters()), options);
    if (!result.Started || result.ExitCode == PkexecDismissed || result.ExitCode == PkexecNotAuthorised)
        return -1;
    return result.ExitCode;
}

} // namespace OrvoStore
