#include "Ui/Qt/WinAboutIniziale.h"

#include "Ui/Qt/QtText.h"

#include "Descriptor/AppInfo.h"
#include "Platform/X11Display.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Ui/Qt/LabelFit.h"
#include "Startup/StartupFolders.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include <memory>

namespace OrvoStore {
namespace {

const QColor ColorForm(0xE8, 0xE8, 0xE8);
const QColor ColorBorder(0xC1, 0xA9, 0x00);
const QColor ColorBand(0xFF, 0xDD, 0x00);
const QColor ColorInfo(0x73, 0x73, 0x73);
const QColor ColorFooter(0x6E, 0x6E, 0x6E);

std::unique_ptr<TWinAboutIniziale>& Splash()
{
    static std::unique_ptr<TWinAboutIniziale> splash;
    return splash;
}

void PaintNow(QWidget& widget)
{
    widget.repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TWinAboutIniziale::TWinAboutIniziale() : QWidget(nullptr)
{
    // No taskbar button, no border.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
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

    FillTexts();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TWinAboutIniziale::FillTexts()
{
    const auto& ctx = Startup();
    std::string name = ctx.MasterApp.AppName();
    TAppInfo installed;
    const std::string installInfo = StartupSetupPath() + "Install.info";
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

void TWinAboutIniziale::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorForm);
    painter.fillRect(QRect(1, 1, 399, 40), ColorBand);
    painter.fillRect(QRect(1, 109, 399, 25), ColorBand);
    painter.setPen(ColorBorder);
    painter.drawRect(QRect(0, 0, 399, 133));
}

void ShowSplash()
{
    if (Splash())
        return;
    Splash() = std::make_unique<TWinAboutIniziale>();
    Splash()->show();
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
    Splash()->hide();
    Splash().reset();
}

TWinAboutIniziale* CurrentSplash()
{
    return Splash().get();
}

} // namespace OrvoStore
