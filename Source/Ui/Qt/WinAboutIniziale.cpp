/*
 * Builds the start-up splash as a frameless tool window and keeps a single instance of it in a
 * function-local static, which the free functions below create, query and free. Because the splash
 * is shown before the message loop runs, every change ends in PaintNow. PaintNow waits up to two
 * seconds for the window system to expose the window, then repaints and drains pending non-input
 * events. FillTexts takes the product name, preferring Install.info beside the setup over the
 * descriptor's. ShowWait and EndWait switch the layout between the information line and the
 * waiting line with its stop button, whose callback FOnStop holds.
 */
#include "Ui/Qt/WinAboutIniziale.h"

#include "Ui/Qt/QtText.h"

#include "Descriptor/AppInfo.h"
#include "Platform/X11Display.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Ui/Qt/LabelFit.h"
#include "Startup/StartupFolders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <memory>

namespace OrvoStore {
namespace {

const QColor ColorForm(0xE8, 0xE8, 0xE8);
const QColor ColorBorder(0xC1, 0xA9, 0x00);
const QColor ColorBand(0xFF, 0xDD, 0x00);
const QColor ColorInfo(0x73, 0x73, 0x73);
const QColor ColorFooter(0x6E, 0x6E, 0x6E);

// Holds the splash; null means none is shown, which every function below tests before it acts.
std::unique_ptr<TWinAboutIniziale>& Splash()
{
    static std::unique_ptr<TWinAboutIniziale> splash;
    return splash;
}

// A window shown before the message loop runs is drawn only once the window system has mapped
// it: painting earlier leaves it blank (or black) until the loop runs. Waits for that, briefly.
void WaitUntilExposed(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as the window is hidden or exposed, or after 2000 ms; the 5 ms sleep keeps the
    // loop from spinning, and user input stays queued meanwhile.
    while (window.isVisible() && !(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
}

void PaintNow(QWidget& widget)
{
    WaitUntilExposed(widget);
    widget.repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TWinAboutIniziale::TWinAboutIniziale() : QWidget(nullptr)
{
    // No taskbar button, no border.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The children below sit at absolute pixel positions inside this 400 x 134 area, the same one
    // the bands and the border of paintEvent fill.
    setFixedSize(400, 134);
    setFont(TextFont(11));
    setWindowTitle(QStringLiteral("OrvoStore Setup"));

    FLblProgram = new TAcLabel(this, DisplayFont(29), Qt::black);
    FLblProgram->setGeometry(20, 3, 372, 29);
    FLblProgram->SetAlignment(Qt::AlignLeft | Qt::AlignBottom);
    FLblProgram->SetWordWrap(true);
    FLblProgram->SetEllipsis(true);

    FImgLogo = new QLabel(this);
    FImgLogo->setGeometry(20, 59, 32, 32);
    FImgLogo->setPixmap(QPixmap(QStringLiteral(":/orvostore/MainIcon.png")));
    FImgLogo->setScaledContents(true);
    FImgLogo->hide();

    FLblInfo = new TAcLabel(this, TextFont(12), ColorInfo);
    FLblInfo->setGeometry(64, 59, 321, 32);
    FLblInfo->SetWordWrap(true);
    FLblInfo->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FLblInfo->hide();

    FLblOrvo = new TAcLabel(this, TextFont(11), ColorFooter);
    FLblOrvo->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FLblVersioneStr = new TAcLabel(this, TextFont(8), ColorFooter);
    FLblVersioneStr->setGeometry(5, 121, 133, 13);
    FLblVersioneStr->SetEllipsis(true);

    FBtnStop = new QPushButton(QTr("Splash", "Interrompi"), this);
    FBtnStop->setFont(TextFont(11));
    FBtnStop->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #818181; border: 0; padding: 0; }"
                                           "QPushButton:hover { background: #8E8E8E; }"
                                           "QPushButton:pressed { background: #B5B5B5; }"
                                           "QPushButton:focus { border: 2px solid #1E1E1E; }"));
    FBtnStop->hide();
    // After the first click the button disables itself, so a second click or Escape (keyPressEvent
    // checks isEnabled) cannot call onStop again until ShowWait enables it.
    QObject::connect(FBtnStop, &QPushButton::clicked, this, [this] {
        if (FOnStop)
            FOnStop();
        FBtnStop->setEnabled(false);
    });

    FillTexts();
    // Centres on the primary screen's free area: the top-left corner is the area's centre minus
    // the widget's own centre.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TWinAboutIniziale::FillTexts()
{
    const auto& ctx = Startup();
    std::string name = ctx.MasterApp.AppName();
    TAppInfo installed;
    const std::string installInfo = StartupSetupPath() + "Install.info";
    // A false result from LoadFromFile and a thrown std::exception both keep the descriptor's
    // name.
    try {
        if (installed.LoadFromFile(installInfo))
            name = installed.DatiApp.AppName();
    } catch (const std::exception&) {
        // An unreadable file beside the setup leaves the descriptor's name.
    }
    FLblProgram->SetText(QString::fromStdString(name) + QStringLiteral(" Setup"));
    const QString orvo = QStringLiteral("Orvo software S.p.A.");
    FLblOrvo->SetText(orvo);
    // Anchored right: the text ends where the design's label ends (386), whatever the font's width.
    const int orvoWidth = std::max(108, TextWidth(FLblOrvo->font(), orvo) + 2);
    FLblOrvo->setGeometry(386 - orvoWidth, 114, orvoWidth, 13);
    FLblVersioneStr->SetText(QStringLiteral("v.") + QString::fromLatin1(OrvoStoreSetupVersion));
    // The wording depends on whether this process is the temporary copy.
    FLblInfo->SetText(ctx.CommandLine.IsTempCopy() ? QTr("Splash", "Caricamento in corso. Attendere...")
                                                   : QTr("Splash", "Analisi sistema in corso. Attendere..."));
    FitLabelFont(*FLblProgram, 12, true, 5);
}

void TWinAboutIniziale::ShowInfoAbout()
{
    FillTexts();
    FLblInfo->show();
    FImgLogo->show();
    PaintNow(*this);
}

void TWinAboutIniziale::ShowWait(const QString& text, std::function<void()> onStop)
{
    // The new callback replaces any earlier one; EndWait clears it.
    FOnStop = std::move(onStop);
    // The line moves up to make room for the button below it, inside the grey band.
    FImgLogo->setGeometry(20, 47, 32, 32);
    FLblInfo->setGeometry(64, 44, 321, 34);
    FLblInfo->SetText(text);
    FLblInfo->SetEllipsis(true);
    FBtnStop->setEnabled(true);
    const int width = std::max(90, ButtonCaptionWidth(*FBtnStop, 10));
    // Right-aligned at x 385, at least 90 pixels wide: a 90-pixel button starts at 295.
    FBtnStop->setGeometry(385 - width, 81, width, 24);
    FLblInfo->show();
    FImgLogo->show();
    FBtnStop->show();
    // The splash is a tool window that never took the focus; the button needs it for the keys.
    activateWindow();
    FBtnStop->setFocus();
    PaintNow(*this);
}

void TWinAboutIniziale::EndWait()
{
    // Puts back the geometry of the constructor, so a later ShowInfoAbout or ShowWait starts from
    // the design's places.
    FOnStop = nullptr;
    FBtnStop->hide();
    FImgLogo->setGeometry(20, 59, 32, 32);
    FLblInfo->setGeometry(64, 59, 321, 32);
    FLblInfo->SetEllipsis(false);
    FillTexts();
    PaintNow(*this);
}

void TWinAboutIniziale::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && FBtnStop->isVisible() && FBtnStop->isEnabled()) {
        FBtnStop->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TWinAboutIniziale::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorForm);
    // The two bands lie behind the program name (rows 1 to 40) and the footer labels (rows 109 to
    // 133). The border is drawn last so it lies on top, and with a one-pixel pen it reaches the
    // last column and row.
    painter.fillRect(QRect(1, 1, 399, 40), ColorBand);
    painter.fillRect(QRect(1, 109, 399, 25), ColorBand);
    painter.setPen(ColorBorder);
    painter.drawRect(QRect(0, 0, 399, 133));
}

void ShowSplash()
{
    // A second call keeps the existing splash.
    if (Splash())
        return;
    Splash() = std::make_unique<TWinAboutIniziale>();
    Splash()->show();
    // Under the xcb platform the native window gets its class names through its id.
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        Platform::SetX11WindowClass(static_cast<std::uint32_t>(Splash()->winId()), "orvostore-setup", "TWinAboutIniziale");
    PaintNow(*Splash());
}

void ShowSplashInfo()
{
    if (Splash())
        Splash()->ShowInfoAbout();
}

void HideSplash()
{
    if (!Splash())
        return;
    // reset deletes the widget, so CurrentSplash returns null afterwards.
    Splash()->hide();
    Splash().reset();
}

void ShowSplashWait(const QString& text, std::function<void()> onStop)
{
    // ShowSplash does nothing when a splash exists, so the waiting line goes on the current one.
    ShowSplash();
    Splash()->ShowWait(text, std::move(onStop));
}

void EndSplashWait()
{
    if (Splash())
        Splash()->EndWait();
}

void ReplaceSplashWith(QWidget& window)
{
    // The new window is exposed and painted before the splash is freed.
    PaintNow(window);
    HideSplash();
}

TWinAboutIniziale* CurrentSplash()
{
    return Splash().get();
}

} // namespace OrvoStore
