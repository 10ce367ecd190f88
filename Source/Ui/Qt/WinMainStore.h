#pragma once
// The main window: the master application's name, version and language, the install folder, the
// licence link, the start button and the progress of the running job. It owns the application
// manager for the operation of the command line and turns the user's commands into its calls;
// everything it shows is derived again from the manager after every change.
//
// Threading contract: a Qt widget, main thread only; the manager's update callback arrives there
// (synchronised from the job's worker).
#include "Base/UiText.h"
#include "Apps/AppManager.h"
#include "Ui/Qt/Controls.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QProgressBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace OrvoStore {

class TWinMainStore : public QWidget, public IAppManagerUi {
public:
    // The controls, by their names in the window's design.
    struct TControls {
        TBackgroundPanel* pnlSfondo = nullptr;
        TAcLabel* LblProgramName = nullptr;
        TAcLabel* LblDVersion = nullptr;
        TAcLabel* LblVVersion = nullptr;
        TAcLabel* LblDLanguage = nullptr;
        TAcLabel* LblVLanguage = nullptr;
        TAcLabel* lblUnprotected = nullptr; // the addresses this run reaches without protection
        TAcLabel* LblSubtitle = nullptr;
        QLabel* LblCondition = nullptr;     // rich text with the licence link
        TAcLabel* lblInfoUnistall = nullptr;
        TAcLabel* LblAutorization = nullptr;
        TAcLabel* LblInstallDir = nullptr;
        QWidget* PnlInstallPath = nullptr;
        TAcLabel* LblDestFld = nullptr;
        QPushButton* BtnSelDir = nullptr;
        TAcLabel* lblCreaSetupOffLine = nullptr;
        TAcLabel* lblApp = nullptr;
        TAcLabel* lblState = nullptr;
        TAcLabel* lblPercentage = nullptr;
        QProgressBar* pbUpdaterBar = nullptr;
        TMarqueeBar* pbContinousAnim = nullptr;
        TAcLabel* LblDetail = nullptr;
        QPushButton* btnInstall = nullptr;
        QPushButton* btnSuspend = nullptr;
        TPictureButton* BtnClose = nullptr;
        TPictureButton* btnOpzioni = nullptr;
        TAcLabel* lblVersioneStr = nullptr;
        QAction* actStart = nullptr;
        QAction* actSuspend = nullptr;
        QAction* actStop = nullptr;
        QAction* actClose = nullptr;
        QAction* actOpenOpzioni = nullptr;
        QMenu* PopupOpzioni = nullptr;
        QAction* mnClearcache = nullptr;
        QAction* Visualizzafilelog1 = nullptr;
        QAction* mnSettaproxy = nullptr;
        QAction* mnCheckConnection = nullptr;
    };

    // Creates the manager for the operation of the command line. onClosed runs once the window
    // has closed (or the program was told to end), with the exit code of the run.
    explicit TWinMainStore(std::function<void(int exitCode)> onClosed = nullptr);
    ~TWinMainStore() override;

    const TControls& Controls() const { return F; }
    TAppManager* Manager() const { return FAppManager.get(); }
    bool HasMaster() const { return FAppManager && FAppManager->MasterApp(); }
    bool CanCloseWindow() const;

    // The start button, whatever its caption.
    void StartOrFinish();
    // A folder the user chose (the "..." button's answer); answers the warning shown, if any.
    std::string ApplyChosenFolder(const std::string& answer);
    // The message of another start of the same setup: 0 restores the window, 1 brings it forward.
    void OnInstanceMessage(int parameter);
    // Opens the options menu at its place (beside the options button).
    void PopupOptions();
    // The exit code the run ends with, from the manager's state.
    int ExitCode() const;
    // Runs after the window has shown the manager's latest change (an observer, for example a
    // test that looks at a running job's phase).
    void SetOnRefreshed(std::function<void()> onRefreshed) { FOnRefreshed = std::move(onRefreshed); }
    // The chooser that opened this window: hidden while the window is up, back in its place
    // when it closes, and closed too after a run finished with "Fine".
    void SetWinOwner(QWidget* owner) { FWinOwner = owner; }
    // True once the program was told to end (the window then closes whatever the state).
    bool Terminating() const { return FTerminating; }

    // IAppManagerUi
    bool ShowProxyDialog(TAppManager& AManager, TConfigProxy& AConfigProxy, int ACodError) override;
    void Terminate() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // "Esci": suspends a running download, then ends the program (also in the tray).
    void Quit();
    // Started with -UPDATE: the compact window of the tray.
    bool IsUpdaterMode() const;
    // The controls at the design's positions, block by block from the top.
    void CreateControls();
    void CreateHeader(QWidget* APanel);
    void CreateNotices(QWidget* APanel);
    void CreateInstallFolder(QWidget* APanel);
    void CreateProgress(QWidget* APanel);
    void CreateButtons(QWidget* APanel);
    void CreateActions();
    void RefreshAll();
    void ShowAppInfo();
    void AdjustLayout();
    void UpdateLanguageRow();
    void UpdateCaptions();
    void UpdateProgress();
    void UpdateVisibility();
    void UpdateCloseRules();
    void UpdateButtonsFromActions();
    void ManagerUpdate();
    void ChooseFolder();
    void OpenLicence(const QString& url);
    void OnOptionsMenuShow();
    void CloseWindow();

    TControls F;
    std::unique_ptr<TAppManager> FAppManager;
    std::function<void(int)> FOnClosed;
    std::function<void()> FOnRefreshed;
    QWidget* FWinOwner = nullptr;       // the chooser that opened this window, not owned
    bool FCanCloseWinOwner = false;
    bool FShownOnce = false;
    bool FTerminating = false;          // told to end: closes whatever the state
    bool FClosedReported = false;
    int FExitCode = -1;
    QString FConditionHtml;             // the licence text with its link
    QString FLicenceUrl;
};

// The window class: "TWinMainStoreOrvoStore" + the setup identifier.
std::string MainWindowClassName();

// The texts of the window.
namespace WinMainTexts {
inline constexpr const char* Condition =
    TrNoop("MainWindow",
        "Quando installi l'applicazione accetti le <a href=\"$VAR_URL$\">Condizioni di licenza d'uso</a> del "
        "software Orvo.");
inline constexpr const char* Autorization =
    TrNoop("MainWindow",
        "Il setup usa internet, autorizza l'utilizzo della connessione se richiesto. L’antivirus deve "
        "consentire il download.");
inline constexpr const char* CreaSetupOffLine = TrNoop("MainWindow", "Occorre per un altro computer?");
inline constexpr const char* WillBeInstalledIn = TrNoop("MainWindow", "L'applicazione sarà installata in:");
inline constexpr const char* IsInstalledIn = TrNoop("MainWindow", "L'applicazione è installata in:");
inline constexpr const char* WillBeDownloadedIn = TrNoop("MainWindow", "L'applicazione sarà scaricata in:");
inline constexpr const char* InfoUnistall =
    TrNoop("MainWindow", "Questa operazione rimuoverà tutti i file di programma dal computer.");
inline constexpr const char* AskRestart =
    TrNoop("MainWindow", "Per completare l'installazione è necessario riavviare il computer.\r\nVuoi farlo ora?");
} // namespace WinMainTexts

} // namespace OrvoStore
