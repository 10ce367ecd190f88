#pragma once
// Updater mode ("-UPDATE"): the main window becomes a compact progress panel in the bottom-right
// corner of the primary screen's work area, without a taskbar entry, and a tray icon stands for
// the program: it animates while a job runs, shows the suspended icon after "Sospendi", offers
// the window's own actions in its menu, and a click hides and shows the window. Closing the window
// hides it; the program ends only when the window is told to end (silent-mode end, restart).
// Where the desktop has no tray the compact window keeps its taskbar entry and closes normally.
//
// Threading contract: Qt objects, main thread only. The icon follows the manager through the
// window's refresh observer.
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>
#include <vector>

namespace OrvoStore {

class TWinMainStore;

// The icon the tray shows for the manager's state.
struct TTrayIconState {
    bool Running = false; // the animated list; otherwise the still list at Index
    int Index = 1;        // 1 idle or finished, 2 suspended (0 is never shown)
    bool operator==(const TTrayIconState&) const = default;
};
TTrayIconState TrayIconStateFor(bool AInRunning, bool AIsSuspended);

class TWinMainTrayIco : public QObject {
public:
    static constexpr int AnimationIntervalMs = 75;
    static constexpr int RunningFrames = 22;

    // Attaches to the main window; does nothing unless "-UPDATE" is given. The window must not
    // have been shown yet.
    explicit TWinMainTrayIco(TWinMainStore& AWinMain);
    ~TWinMainTrayIco() override;

    bool UpdaterMode() const { return FUpdaterMode; }
    // Null when there is no tray icon (not updater mode, or no tray on this desktop).
    QSystemTrayIcon* TrayIcon() const { return FTrayIcon.get(); }
    QMenu* PopupTrayIcon() const { return FPopupTrayIcon.get(); }
    const TTrayIconState& IconState() const { return FState; }
    int Frame() const { return FFrame; }
    bool Animating() const { return FAnimation.isActive(); }

    // Follows the manager's state (runs after every refresh of the window).
    void UpdateTrayIcon();
    // Hides a shown window, shows a hidden one and brings it to the front.
    void TrayIconClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupTrayIcon();
    void LayoutUpdaterMode();
    // The window puts the percentage and the state line back at their designed places on every
    // refresh; in the compact layout they follow the compact width instead.
    void KeepCompactPlaces();
    void NextFrame();
    void ShowIcon();

    TWinMainStore& FWinMain;
    bool FUpdaterMode = false;
    std::unique_ptr<QSystemTrayIcon> FTrayIcon;
    std::unique_ptr<QMenu> FPopupTrayIcon;
    std::vector<QIcon> FImgListTryIcoStop;
    std::vector<QIcon> FImgListTryIcoRunning;
    QTimer FAnimation;
    TTrayIconState FState;
    int FFrame = 0;
    int FCompactWidth = 0;
};

} // namespace OrvoStore
