#pragma once
// The application chooser: a setup that carries several applications lists them, the user picks
// one and "Avanti" opens the main window for it over the chooser. The main window hides the
// chooser while it is up and puts it back where it was when it closes; after a run finished with
// "Fine" the chooser closes too. Closing the chooser ends the program.
//
// Threading contract: a Qt widget, main thread only.
#include "Base/UiText.h"
#include "Ui/Qt/Controls.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace OrvoStore {

class TWinMainStore;

namespace SelectSetupTexts {
inline constexpr const char* Title = TrNoop("Chooser", "Scegli l'applicazione da installare");
inline constexpr const char* Next = TrNoop("Chooser", "Avanti");
inline constexpr const char* Version = "v.1.8.8.4";
} // namespace SelectSetupTexts

class TWinSelectSetup : public QWidget {
public:
    struct TControls {
        TBackgroundPanel* pnlSfondo = nullptr;
        TAcLabel* LblTitolo = nullptr;
        QWidget* RadioGrpApplicazioni = nullptr;
        QButtonGroup* RadioButtons = nullptr;
        QPushButton* btnInstall = nullptr;
        TPictureButton* BtnClose = nullptr;
        TAcLabel* lblVersioneStr = nullptr;
    };

    // onClosed runs once the chooser has closed, with the exit code of the program: that of the
    // last main window it opened, or of a window that was never used when none was opened.
    explicit TWinSelectSetup(std::function<void(int exitCode)> onClosed = nullptr);
    ~TWinSelectSetup() override;

    const TControls& Controls() const { return F; }
    // The index of the selected entry, -1 when none is selected.
    int AppIdx() const;
    // The main window opened by "Avanti", while it is up.
    TWinMainStore* WinMain() const { return FWinMain.get(); }
    // Another start of the same setup: 0 restores the chooser (or the main window over it), 1
    // brings it to the front.
    void OnInstanceMessage(int parameter);

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void FillApplications();
    void RadioButtonClick();
    void btnInstallClick();
    void WinMainClosed(int exitCode);

    TControls F;
    std::unique_ptr<TWinMainStore> FWinMain;
    std::function<void(int)> FOnClosed;
    int FExitCode = -1;
    bool FShownOnce = false;
    bool FClosedReported = false;
};

} // namespace OrvoStore
