#include "Ui/Qt/WinMainTrayIco.h"

#include "Session/StartupContext.h"
#include "Ui/Qt/WinMainStore.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

// The icons are compiled into a static library: they are registered by name, once.
static void InitTrayIcons()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(TrayIcons);
        return true;
    }();
    (void)registered;
}

namespace OrvoStore {
namespace {

QIcon TrayPicture(const QString& name)
{
    return QIcon(QStringLiteral(":/orvostore/tray/%1.png").arg(name));
}

} // namespace

TTrayIconState TrayIconStateFor(bool AInRunning, bool AIsSuspended)
{
    if (AInRunning)
        return {true, 0};
    return {false, AIsSuspended ? 2 : 1};
}

TWinMainTrayIco::TWinMainTrayIco(TWinMainStore& AWinMain)
    : QObject(nullptr), FWinMain(AWinMain), FUpdaterMode(Startup().CommandLine.IsUpdate())
{
    if (!FUpdaterMode)
        return;
    InitTrayIcons();
    for (int i = 0; i < 3; ++i)
        FImgListTryIcoStop.push_back(TrayPicture(QStringLiteral("Stop%1").arg(i)));
    for (int i = 0; i < RunningFrames; ++i)
        FImgListTryIcoRunning.push_back(TrayPicture(QStringLiteral("Run%1").arg(i, 2, 10, QLatin1Char('0'))));
    FAnimation.setInterval(AnimationIntervalMs);
    connect(&FAnimation, &QTimer::timeout, this, [this] { NextFrame(); });

    LayoutUpdaterMode();
    SetupTrayIcon();
    FWinMain.installEventFilter(this);
    FWinMain.SetOnRefreshed([this] {
        KeepCompactPlaces();
        UpdateTrayIcon();
    });
}

TWinMainTrayIco::~TWinMainTrayIco()
{
    if (FUpdaterMode) {
        FWinMain.SetOnRefreshed(nullptr);
        FWinMain.removeEventFilter(this);
    }
}

void TWinMainTrayIco::SetupTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // The tray stands for the program: the window has no taskbar entry.
    FWinMain.setWindowFlag(Qt::Tool, true);

    const auto& c = FWinMain.Controls();
    FPopupTrayIcon = std::make_unique<QMenu>();
    // The window's own actions: caption, visibility and enabled state follow them.
    for (QAction* action : {c.actStart, c.actSuspend, c.actStop, c.actClose})
        FPopupTrayIcon->addAction(action);

    FTrayIcon = std::make_unique<QSystemTrayIcon>();
    FTrayIcon->setToolTip(QStringLiteral("Orvo Updater"));
    FTrayIcon->setContextMenu(FPopupTrayIcon.get());
    connect(FTrayIcon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Every click toggles: the second of two quick clicks arrives as a double click.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayIconClick();
    });
    FState = {false, 1};
    ShowIcon();
    FTrayIcon->show();
}

void TWinMainTrayIco::LayoutUpdaterMode()
{
    const auto& c = FWinMain.Controls();
    const int W = 3 * c.btnInstall->width() + 20;
    // Distances of the controls anchored to the right, from the designed client area (the
    // background panel; the window may be smaller on a small screen).
    const int designWidth = c.pnlSfondo->width();
    const int closeFromRight = designWidth - c.BtnClose->x();
    const int installFromRight = designWidth - (c.btnInstall->x() + c.btnInstall->width());

    // The panel, and the scroll area that holds it on a small screen.
    for (QWidget* w = c.pnlSfondo; w && w != &FWinMain; w = w->parentWidget())
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{c.BtnClose, c.btnInstall, c.LblProgramName, c.LblDVersion,
                                                      c.LblDLanguage, c.LblVVersion, c.LblVLanguage, c.lblApp,
                                                      c.lblState, c.lblPercentage, c.pbUpdaterBar, c.pbContinousAnim,
                                                      c.LblDetail}) {
        const bool hidden = w->isHidden();
        w->setParent(&FWinMain);
        w->setVisible(!hidden);
    }

    auto bottom = [](const QWidget* w) { return w->y() + w->height(); };
    auto right = [](const QWidget* w) { return w->x() + w->width(); };
    c.LblProgramName->setGeometry(10, c.LblProgramName->y(), W - 20, c.LblProgramName->height());
    c.LblDVersion->move(c.LblProgramName->x(), c.LblDVersion->y());
    c.LblDLanguage->move(c.LblProgramName->x(), c.LblDLanguage->y());
    // Both values start after the wider caption (a translated "Lingua:" may outgrow "Versione:").
    const int captions = std::max(right(c.LblDVersion), right(c.LblDLanguage));
    c.LblVVersion->setGeometry(captions + 5, c.LblVVersion->y(), W - captions - 15, c.LblVVersion->height());
    c.LblVLanguage->setGeometry(c.LblVVersion->x(), c.LblVLanguage->y(), c.LblVVersion->width(), c.LblVLanguage->height());

    c.lblApp->setGeometry(10, bottom(c.LblDLanguage) + 20, W - 20, c.lblApp->height());
    FCompactWidth = W;
    c.lblState->move(10, bottom(c.lblApp) + 2);
    KeepCompactPlaces();
    c.pbUpdaterBar->setGeometry(10, bottom(c.lblState) + 2, W - 20, c.pbUpdaterBar->height());
    c.pbContinousAnim->setGeometry(10, bottom(c.pbUpdaterBar), W - 20, c.pbContinousAnim->height());
    const int H = bottom(c.pbContinousAnim) + c.btnInstall->height() + 10;

    // The button keeps its distance to the right edge and sits in the band below the bars, with
    // the detail line beside it.
    c.btnInstall->move(W - installFromRight - c.btnInstall->width(), H - c.btnInstall->height() - 5);
    c.LblDetail->setGeometry(10, bottom(c.pbUpdaterBar) + 5, c.btnInstall->x() - 15, c.LblDetail->height());
    c.BtnClose->move(W - closeFromRight, c.BtnClose->y());

    // 5 pixels from the right and bottom edges of the primary screen's work area.
    const QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, 1024, 768);
    FWinMain.setFixedSize(W, H);
    FWinMain.move(area.x() + area.width() - W - 5, area.y() + area.height() - H - 5);
}

void TWinMainTrayIco::KeepCompactPlaces()
{
    const auto& c = FWinMain.Controls();
    const int W = FCompactWidth;
    c.lblPercentage->move(W - c.lblPercentage->width() - 10, c.lblState->y());
    if (c.lblState->WordWrap()) {
        // An error text wraps over the whole width.
        c.lblState->resize(W - 20, c.lblState->height());
        c.lblState->AutoSizeHeight();
    } else {
        c.lblState->resize(c.lblPercentage->x() - c.lblState->x() - 5, c.lblState->height());
    }
}

void TWinMainTrayIco::UpdateTrayIcon()
{
    if (!FTrayIcon)
        return;
    const auto* manager = FWinMain.Manager();
    const TTrayIconState state = TrayIconStateFor(manager && manager->InRunning(), manager && manager->IsSuspended());
    if (state == FState)
        return;
    FState = state;
    if (FState.Running) {
        FFrame = 0;
        FAnimation.start();
    } else {
        FAnimation.stop();
    }
    ShowIcon();
}

void TWinMainTrayIco::NextFrame()
{
    FFrame = (FFrame + 1) % RunningFrames;
    ShowIcon();
}

void TWinMainTrayIco::ShowIcon()
{
    if (!FTrayIcon)
        return;
    FTrayIcon->setIcon(FState.Running ? FImgListTryIcoRunning[static_cast<std::size_t>(FFrame)]
                                      : FImgListTryIcoStop[static_cast<std::size_t>(FState.Index)]);
}

void TWinMainTrayIco::TrayIconClick()
{
    if (FWinMain.isVisible()) {
        FWinMain.hide();
        return;
    }
    FWinMain.show();
    FWinMain.raise();
    FWinMain.activateWindow();
}

bool TWinMainTrayIco::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &FWinMain)
        return false;
    // The compact panel stays where it was put.
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    // The window's first refresh runs when it is shown.
    if (event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, [this] { KeepCompactPlaces(); }, Qt::QueuedConnection);
    // With a tray, closing hides the window; the tray icon shows it again.
    if (event->type() == QEvent::Close && FTrayIcon && !FWinMain.Terminating()) {
        event->ignore();
        FWinMain.hide();
        return true;
    }
    return false;
}

} // namespace OrvoStore
