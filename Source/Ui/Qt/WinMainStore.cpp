/*
 * Builds the main setup window: a frameless 830 x 525 form whose controls sit at design pixels on
 * one background panel, fitted to the screen at the end of construction. The constructor creates
 * the controls and wires QActions to the buttons and the options menu, then creates the
 * TAppManager with ManagerUpdate as its change callback. Each refresh reads the manager's state to
 * set progress, visibility, captions and close rules, and the buttons copy their actions' state
 * through UpdateButtonsFromActions. Closing goes through Terminate or closeEvent, which refuses
 * while a job runs unless terminating. closeEvent reports ExitCode once through the queued
 * onClosed callback.
 */
#include "Ui/Qt/WinMainStore.h"

#include "Ui/Qt/QtText.h"
#include "Ui/Texts/UiLanguage.h"

#include "Base/TextUtils.h"
#include "Platform/FrontEnd.h"
#include "Platform/Power.h"
#include "Platform/Process.h"
#include "Platform/X11Display.h"
#include "Session/SetupType.h"
#include "Session/StartupContext.h"
#include "Session/UnprotectedAddresses.h"
#include "Startup/OfflineRelaunch.h"
#include "Startup/SetupOperation.h"
#include "Startup/SingleInstance.h"
#include "Startup/StartupSequence.h"
#include "Ui/Qt/DialogSetProxy.h"
#include "Ui/Qt/FolderChoice.h"
#include "Ui/Qt/LabelFit.h"
#include "Ui/Qt/ScreenFit.h"
#include "Utils/MessageBox.h"
#include "Utils/SystemQueries.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace OrvoStore {
namespace {

// Colours of the design (#RRGGBB).
const QColor ColorForm(0xE8, 0xE8, 0xE8);
const QColor ColorText(0x14, 0x14, 0x14);
const QColor ColorCaption(0x73, 0x73, 0x73);
const QColor ColorFolder(0x50, 0x50, 0x50);
const QColor ColorLink(0x12, 0x84, 0xBA);
const QColor ColorError(0xCB, 0x58, 0x01);
const QColor ColorGreen(0x0C, 0x7F, 0x07);
const QColor ColorVersion(0x00, 0x00, 0x00);

bool IsUninstall() { return Startup().CommandLine.IsUninstall(); }
bool IsCreateBoot() { return Startup().CommandLine.IsCreateBoot(); }
bool IsCreateMaster() { return Startup().CommandLine.IsCreateMaster(); }
bool IsSilent() { return Startup().CommandLine.IsSilentMode(); }
bool IsOfflineInstall() { return Startup().IsSetupOffLine; }
// The manager decides repair mode again when it is made.
bool IsRepairMode(const TAppManager* m) { return m ? m->IsModify() : Startup().IsModify(); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

TAcLabel* MakeLabel(QWidget* parent, int x, int y, int w, int h, const QFont& font, const QColor& color,
                    const QString& text = QString())
{
    auto* label = new TAcLabel(parent, font, color);
    label->setGeometry(x, y, w, h);
    label->SetText(text);
    return label;
}

// A label placed by its top-left corner only takes the size of its text.
TAcLabel* MakeAutoLabel(QWidget* parent, int x, int y, const QFont& font, const QColor& color, const QString& text)
{
    const QFontMetrics metrics(font);
    // At least 1 pixel wide, so an empty text still gives a valid geometry; the height is one line
    // of the font.
    return MakeLabel(parent, x, y, std::max(1, metrics.horizontalAdvance(text)), metrics.height(), font, color, text);
}

QString ButtonStyle(const QString& back, const QString& border, const QString& pressed, const QString& hover)
{
    // %1 is the background, %2 the border, %3 the pressed background and %4 the hover one; the
    // disabled colours are the same for every button.
    return QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %2; padding: 0; }"
                          "QPushButton:hover { background: %4; border-color: %2; }"
                          "QPushButton:pressed { background: %3; }"
                          "QPushButton:disabled { background: #A9C9A8; border-color: #A9C9A8; }"
                          // The keyboard's place is seen: a dark frame on the focused button.
                          "QPushButton:focus { border: 2px solid #1E1E1E; }")
        .arg(back, border, pressed, hover);
}

QPixmap Picture(const char* name)
{
    return QPixmap(QStringLiteral(":/orvostore/%1.png").arg(QLatin1String(name)));
}

// Megabytes rounded half away from zero to two decimals.
double RoundedMegabytes(std::int64_t bytes)
{
    // 1048576 bytes make a megabyte: 524288 bytes give 0.5, and 1000000 give 95.37 hundredths,
    // rounded to 0.95.
    return std::round(static_cast<double>(bytes) / 1048576.0 * 100.0) / 100.0;
}

} // namespace

TWinMainStore::TWinMainStore(std::function<void(int)> onClosed) : QWidget(nullptr), FOnClosed(std::move(onClosed))
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Closing only hides the widget, so ExitCode and the manager can still be read after
    // closeEvent.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(830, 525);
    setFont(TextFont(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorForm);
    setPalette(palette);
    setAutoFillBackground(true);

    // Controls and actions are created before the manager, whose callback ManagerUpdate reaches
    // them through F.
    CreateControls();
    CreateActions();

    // The operation comes from the command line; the manager calls ManagerUpdate on each change.
    FAppManager = std::make_unique<TAppManager>(OperationOfCommandLine(), [this] { ManagerUpdate(); }, this, nullptr,
                                                TakeJobContext());
    if (TApp* master = FAppManager->MasterApp()) {
        const QString title = Q(master->ProgramName()) + QStringLiteral(" Setup");
        setWindowTitle(title);
        QGuiApplication::setApplicationDisplayName(title);
    }

    // The picture is drawn as designed only where every screen has 96 dots per inch.
    const auto screens = QGuiApplication::screens();
    // With no screens listed, all96 starts false and the picture is stretched; a single screen
    // that does not round to 96 is enough to stretch it too.
    bool all96 = !screens.isEmpty();
    for (const QScreen* screen : screens)
        all96 = all96 && std::lround(screen->logicalDotsPerInch()) == 96;
    F.pnlSfondo->SetStretched(!all96);

    // Centred on the screen, and never larger than its free area; on a smaller one the texts
    // and buttons on the right come first, the picture on the left is only background.
    FitWindowToScreen(*this, *F.pnlSfondo, Qt::AlignRight);
}

TWinMainStore::~TWinMainStore()
{
    // The manager goes first, explicitly, while the child controls that its callback reaches are
    // still alive; QWidget deletes its children only after this body.
    FAppManager.reset();
}

void TWinMainStore::CreateControls()
{
    // Every control is a child of this panel, which FitWindowToScreen may move into a scroll area.
    F.pnlSfondo = new TBackgroundPanel(this, ColorForm, Picture("Background"));
    F.pnlSfondo->setGeometry(0, 0, 830, 525);
    CreateHeader(F.pnlSfondo);
    CreateNotices(F.pnlSfondo);
    CreateInstallFolder(F.pnlSfondo);
    CreateProgress(F.pnlSfondo);
    CreateButtons(F.pnlSfondo);
}

// The program's name, its version and language rows, the unprotected-connection notice and the
// subtitle.
void TWinMainStore::CreateHeader(QWidget* p)
{
    // The placeholder stays until ShowAppInfo sets the master application's name.
    F.LblProgramName = MakeLabel(p, 418, 21, 405, 64, DisplayFont(64), ColorText, QStringLiteral("ProgramName"));
    F.LblProgramName->SetAlignment(Qt::AlignLeft | Qt::AlignBottom);
    F.LblProgramName->SetWordWrap(true);
    F.LblProgramName->SetEllipsis(true);
    F.LblDVersion = MakeAutoLabel(p, 422, 90, TextFont(11), ColorCaption, QTr("MainWindow", "Versione:"));
    F.LblDLanguage = MakeAutoLabel(p, 422, 106, TextFont(11), ColorCaption, QTr("MainWindow", "Lingua:"));
    // A translated caption may be wider than the design's: the values then keep 4 pixels from it.
    const int captionsRight = std::max(F.LblDVersion->geometry().right(), F.LblDLanguage->geometry().right()) + 1;
    const int valuesLeft = std::max(478, captionsRight + 4);
    F.LblVVersion = MakeLabel(p, valuesLeft, 90, 818 - valuesLeft, 14, TextFont(11), ColorText);
    F.LblVLanguage = MakeLabel(p, valuesLeft, 106, 818 - valuesLeft, 14, TextFont(11), ColorText);
    // Below the version and language rows, above the subtitle: one or two lines, never a box.
    F.lblUnprotected = MakeLabel(p, 422, 124, 396, 14, TextFont(11), ColorError);
    F.lblUnprotected->SetWordWrap(true);
    F.lblUnprotected->SetAutoGrow(true);
    F.lblUnprotected->hide();
    F.LblSubtitle = MakeLabel(p, 420, 170, 387, 21, TextFont(17), ColorText);
    F.LblSubtitle->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The licence conditions, the uninstall notice and the connection notice.
void TWinMainStore::CreateNotices(QWidget* p)
{
    F.LblCondition = new QLabel(p);
    F.LblCondition->setGeometry(420, 206, 387, 38);
    F.LblCondition->setFont(TextFont(13));
    F.LblCondition->setWordWrap(true);
    F.LblCondition->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    F.LblCondition->setTextFormat(Qt::RichText);
    F.LblCondition->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    F.LblCondition->setStyleSheet(QStringLiteral("color: #737373;"));
    // Link clicks go through OpenLicence, which filters the address.
    QObject::connect(F.LblCondition, &QLabel::linkActivated, this, [this](const QString& url) { OpenLicence(url); });

    F.lblInfoUnistall = MakeLabel(p, 420, 230, 367, 34, TextFont(13), ColorCaption);
    F.lblInfoUnistall->SetWordWrap(true);
    F.lblInfoUnistall->SetAutoGrow(true);
    F.LblAutorization = MakeLabel(p, 420, 257, 373, 40, TextFont(13), ColorCaption, QTr("MainWindow", WinMainTexts::Autorization));
    F.LblAutorization->SetWordWrap(true);
    F.LblAutorization->SetAutoGrow(true);
}

// The install folder's caption, its field with the chooser button, and the offline-package link.
void TWinMainStore::CreateInstallFolder(QWidget* p)
{
    F.LblInstallDir = MakeLabel(p, 420, 306, 387, 16, TextFont(13), ColorCaption);

    F.PnlInstallPath = new QWidget(p);
    F.PnlInstallPath->setGeometry(420, 324, 387, 24);
    F.PnlInstallPath->setAutoFillBackground(true);
    QPalette white = F.PnlInstallPath->palette();
    white.setColor(QPalette::Window, Qt::white);
    F.PnlInstallPath->setPalette(white);
    F.BtnSelDir = new QPushButton(QStringLiteral("..."), F.PnlInstallPath);
    // The chooser button fills the last 24 pixels of the 387-pixel field; the folder label takes
    // 387 - 24 - 6 - 10 = 347 pixels from x 6.
    F.BtnSelDir->setGeometry(387 - 24, 0, 24, 24);
    F.BtnSelDir->setFont(TextFont(11, true));
    F.BtnSelDir->setCursor(Qt::PointingHandCursor);
    F.BtnSelDir->setStyleSheet(ButtonStyle(QStringLiteral("#818181"), QStringLiteral("#818181"),
                                           QStringLiteral("#B5B5B5"), QStringLiteral("#6E6E6E")));
    QObject::connect(F.BtnSelDir, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    F.LblDestFld = MakeLabel(F.PnlInstallPath, 6, 0, 387 - 24 - 6 - 10, 24, TextFont(13), ColorFolder,
                             QStringLiteral("C:\\Orvo\\ProgramName"));
    F.LblDestFld->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    F.LblDestFld->SetEllipsis(true);

    QFont underlined = TextFont(13);
    underlined.setUnderline(true);
    F.lblCreaSetupOffLine = MakeLabel(p, 420, 351, 180, 16, underlined, ColorLink, QTr("MainWindow", WinMainTexts::CreaSetupOffLine));
    F.lblCreaSetupOffLine->SetAutoGrow(true);
    // Success is set before Terminate, so ExitCode returns it whatever the job's state; Terminate
    // lets closeEvent close even while a job runs.
    F.lblCreaSetupOffLine->SetOnClick([this] {
        RelaunchForOffLineSetup();
        FExitCode = SetupExitSuccess;
        Terminate();
    });
}

// The step's name, its state and percentage, the two bars and the detail line.
void TWinMainStore::CreateProgress(QWidget* p)
{
    F.lblApp = MakeLabel(p, 420, 400, 387, 21, TextFont(13), ColorText);
    F.lblApp->SetEllipsis(true);
    F.lblApp->SetStopsMouse(true); // the step name is not a handle for moving the window
    F.lblState = MakeLabel(p, 420, 420, 363, 16, TextFont(12), ColorLink);
    F.lblState->SetEllipsis(true);
    // UpdateProgress resizes it to its text.
    F.lblPercentage = MakeLabel(p, 789, 420, 18, 14, TextFont(12), ColorLink);
    F.lblPercentage->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);

    F.pbUpdaterBar = new QProgressBar(p);
    F.pbUpdaterBar->setGeometry(420, 438, 387, 8);
    F.pbUpdaterBar->setRange(0, 100);
    F.pbUpdaterBar->setTextVisible(false);
    F.pbUpdaterBar->setStyleSheet(QStringLiteral("QProgressBar { border: 0; background: #D6D6D6; }"
                                                 "QProgressBar::chunk { background: #0C7F07; }"));
    F.pbContinousAnim = new TMarqueeBar(p, QColor(0x00, 0xBC, 0xF2), QColor(0xF5, 0xF6, 0xF7), QColor(0xE2, 0xE4, 0xE4));
    F.pbContinousAnim->setGeometry(420, 446, 387, 7);
    F.LblDetail = MakeLabel(p, 420, 452, 383, 16, TextFont(11), ColorCaption);
    F.LblDetail->SetEllipsis(true);
}

// "Installa", "Sospendi", the close and options buttons, and the setup's own version.
void TWinMainStore::CreateButtons(QWidget* p)
{
    F.btnInstall = new QPushButton(QTr("MainWindow", "Installa"), p);
    F.btnInstall->setGeometry(717, 455, 90, 30);
    F.btnInstall->setFont(TextFont(13, true));
    F.btnInstall->setCursor(Qt::PointingHandCursor);
    F.btnInstall->setStyleSheet(ButtonStyle(QStringLiteral("#0C7F07"), QStringLiteral("#0C7F07"),
                                            QStringLiteral("#8FCE91"), QStringLiteral("#0C7F07")));
    F.btnSuspend = new QPushButton(QTr("MainWindow", "Sospendi"), p);
    F.btnSuspend->setGeometry(727, 488, 80, 25);
    F.btnSuspend->setFont(TextFont(11));
    F.btnSuspend->setCursor(Qt::PointingHandCursor);
    F.btnSuspend->setStyleSheet(ButtonStyle(QStringLiteral("#818181"), QStringLiteral("#818181"),
                                            QStringLiteral("#B5B5B5"), QStringLiteral("#6E6E6E")));

    F.BtnClose = new TPictureButton(p, Picture("Close"), Picture("CloseHover"));
    F.BtnClose->setGeometry(801, 5, 22, 22);
    F.btnOpzioni = new TPictureButton(p, Picture("Options"), Picture("OptionsHover"));
    F.btnOpzioni->setGeometry(5, 5, 22, 22);
    F.btnOpzioni->setToolTip(QTr("MainWindow", "Strumenti (ALT+X)"));

    F.lblVersioneStr = MakeLabel(p, 5, 511, 133, 13, TextFont(8), ColorVersion);
}

void TWinMainStore::CreateActions()
{
    F.actStart = new QAction(QTr("MainWindow", "Installa"), this);
    F.actSuspend = new QAction(QTr("MainWindow", "Sospendi"), this);
    F.actStop = new QAction(QTr("MainWindow", "Annulla"), this);
    F.actClose = new QAction(QTr("MainWindow", "Esci"), this);
    F.actOpenOpzioni = new QAction(this);
    F.actOpenOpzioni->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    F.actOpenOpzioni->setShortcutContext(Qt::WindowShortcut);
    addAction(F.actOpenOpzioni);

    // The buttons only trigger their actions, so enabling and visibility live in the actions, and
    // UpdateButtonsFromActions copies them to the buttons.
    QObject::connect(F.actStart, &QAction::triggered, this, [this] { StartOrFinish(); });
    QObject::connect(F.actSuspend, &QAction::triggered, this, [this] {
        if (FAppManager)
            FAppManager->Suspend();
    });
    QObject::connect(F.actStop, &QAction::triggered, this, [this] {
        if (FAppManager)
            FAppManager->Stop();
    });
    QObject::connect(F.actClose, &QAction::triggered, this, [this] { Quit(); });
    // The shortcut and the button both go through PopupOptions, which does nothing while the
    // button is disabled or hidden.
    QObject::connect(F.actOpenOpzioni, &QAction::triggered, this, [this] { PopupOptions(); });
    QObject::connect(F.btnInstall, &QPushButton::clicked, F.actStart, &QAction::trigger);
    QObject::connect(F.btnSuspend, &QPushButton::clicked, F.actSuspend, &QAction::trigger);
    QObject::connect(F.BtnClose, &QAbstractButton::clicked, F.actClose, &QAction::trigger);
    QObject::connect(F.btnOpzioni, &QAbstractButton::clicked, this, [this] { PopupOptions(); });

    F.PopupOpzioni = new QMenu(this);
    F.PopupOpzioni->setFont(TextFont(12));
    F.mnClearcache = F.PopupOpzioni->addAction(QTr("MainWindow", "Elimina la cache"));
    F.Visualizzafilelog1 = F.PopupOpzioni->addAction(QTr("MainWindow", "Esporta i file di log ..."));
    F.PopupOpzioni->addSeparator();
    F.mnSettaproxy = F.PopupOpzioni->addAction(QTr("MainWindow", "Impostazioni proxy ..."));
    F.mnCheckConnection = F.PopupOpzioni->addAction(QTr("MainWindow", "Verifica la connessione ..."));
    // The entries shown are chosen each time the menu opens, from the command line and the offline
    // flag.
    QObject::connect(F.PopupOpzioni, &QMenu::aboutToShow, this, [this] { OnOptionsMenuShow(); });
    QObject::connect(F.mnClearcache, &QAction::triggered, this, [this] {
        if (FAppManager)
            FAppManager->ClearCache();
    });
    QObject::connect(F.Visualizzafilelog1, &QAction::triggered, this, [this] {
        if (FAppManager)
            FAppManager->VisualizzaFileLog();
    });
    QObject::connect(F.mnSettaproxy, &QAction::triggered, this, [this] {
        if (FAppManager)
            FAppManager->ImpostaProxy(0, true);
    });
    QObject::connect(F.mnCheckConnection, &QAction::triggered, this, [this] {
        if (FAppManager)
            FAppManager->VerificaConnessine();
    });
}

// ---- show

void TWinMainStore::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The steps below happen on the first show only; later shows, such as those from
    // OnInstanceMessage, skip them.
    if (FShownOnce)
        return;
    FShownOnce = true;
    // Another start of the same setup, and the tests, find the window by its class.
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        Platform::SetX11WindowClass(static_cast<std::uint32_t>(winId()), "orvostore-setup", MainWindowClassName());
    RefreshAll();
    // Comes to the front once it is shown.
    QMetaObject::invokeMethod(this, [this] { OnInstanceMessage(1); }, Qt::QueuedConnection);
    FocusIfPossible(F.btnInstall);
    // A silent run starts the job by itself once the window is shown, and ManagerUpdate ends the
    // program when the job has finished.
    if (IsSilent())
        QMetaObject::invokeMethod(this, [this] { StartOrFinish(); }, Qt::QueuedConnection);
}

std::string MainWindowClassName()
{
    // The prefix followed by the master application's licence ID, so each setup has its own class.
    return std::string(MainWindowClassPrefix) + Startup().MasterApp.IDLicenza;
}

void TWinMainStore::RefreshAll()
{
    QString version = QStringLiteral("v.") + Q(OrvoStoreSetupVersion);
    // A setup type that IsTypeSetupWebCD accepts adds " (dts)" after the version.
    if (IsTypeSetupWebCD(Startup().GetTypeSetup()))
        version += QStringLiteral(" (dts)");
    F.lblVersioneStr->SetText(version);
    ShowAppInfo();
    // RefreshAll runs from the first showEvent only; AdjustLayout moves controls by relative
    // offsets, so a second run would move them again.
    AdjustLayout();
    UpdateLanguageRow();
    UpdateVisibility();
    UpdateCaptions();
    UpdateProgress();
    UpdateCloseRules();
}

void TWinMainStore::ShowAppInfo()
{
    TApp* master = FAppManager ? FAppManager->MasterApp() : nullptr;
    if (!master)
        return;
    F.LblProgramName->SetText(Q(master->AppName()));
    QString version = Q(master->ProductVers(false, true, true));
    // On 64-bit applications, five spaces separate the version from the system type.
    if (master->Is64bit())
        version += QStringLiteral("     ") + Q(master->TipoSistema());
    F.LblVVersion->SetText(version);
    F.LblVLanguage->SetText(Q(master->LngStr()));
    F.LblDestFld->SetText(Q(IsCreateBoot() ? master->BootPath() : master->InstallDir()));
    // The address comes from the descriptor: it is escaped so that it stays inside its attribute.
    FLicenceUrl = Q(master->UrlLicenza());
    QString html = QTr("MainWindow", WinMainTexts::Condition);
    // The escaped address cannot close the href attribute with a quote or open a tag; each link
    // then gets the green style without an underline.
    html.replace(QStringLiteral("$VAR_URL$"), FLicenceUrl.toHtmlEscaped());
    html.replace(QStringLiteral("<a "), QStringLiteral("<a style=\"color:#0C7F07; text-decoration:none;\" "));
    FConditionHtml = html;
    F.LblCondition->setText(html);
    FitLabelFont(*F.LblProgramName, 16, true, 5);
    QStringList unprotected;
    for (const std::string& url : UnprotectedAddresses(FAppManager->Context()))
        unprotected << Q(url);
    F.lblUnprotected->SetText(unprotected.isEmpty() ? QString()
                                                    : QTr("MainWindow", "Connessione non protetta (http):") +
                                                          QStringLiteral(" ") + unprotected.join(QStringLiteral(", ")));
    F.lblUnprotected->setVisible(!unprotected.isEmpty());
}

// The space between two paragraphs of the window's texts.
constexpr int kParagraphGap = 8;

void TWinMainStore::AdjustLayout()
{
    TApp* master = FAppManager ? FAppManager->MasterApp() : nullptr;
    // The descriptor's language extension, upper-cased; with no master application, the start-up
    // context's master supplies it.
    const std::string language = TextUpperCase(master ? master->LngExt() : Startup().MasterApp.LngExt);
    // The lower block makes room for the longer notice of a language other than the Italian of
    // the design (English by its extension; any translation the interface shows).
    if (language == "EN" || language == "XX" || CurrentUiLanguage() != "IT") {
        for (QWidget* w : {static_cast<QWidget*>(F.LblInstallDir), F.PnlInstallPath, static_cast<QWidget*>(F.lblCreaSetupOffLine)})
            w->move(w->x(), w->y() + 20);
        const QSize design = F.LblAutorization->DesignSize();
        // The notice grows by the same 20 pixels that the folder block moved down.
        F.LblAutorization->resize(design.width(), design.height() + 20);
        F.LblAutorization->SetAutoGrow(true);
    }
    // A notice that wraps to more lines than the design's (the desktop's font is not the
    // design's) keeps a paragraph's gap above the folder caption: the block below moves down.
    if (const int overflow = F.LblAutorization->geometry().bottom() + 1 + kParagraphGap - F.LblInstallDir->y();
        overflow > 0 && !IsCreateBoot()) {
        for (QWidget* w : {static_cast<QWidget*>(F.LblInstallDir), F.PnlInstallPath, static_cast<QWidget*>(F.lblCreaSetupOffLine)})
            w->move(w->x(), w->y() + overflow);
    }
    if (IsCreateBoot()) {
        const int b = F.LblSubtitle->y() + F.LblSubtitle->height();
        const int t = F.LblInstallDir->y();
        const int h = F.LblAutorization->height();
        // Centred in the gap between the subtitle and the folder caption: 170 + 21 = 191, a
        // caption at 306 and a 40-pixel notice give 191 + 57 - 20 = 228.
        F.LblAutorization->move(F.LblAutorization->x(), b + (t - b) / 2 - h / 2);
    }
    F.btnSuspend->setText(F.actSuspend->text());
    FitButtonToCaption(*F.btnSuspend);
    // Placed right under the detail line: 452 + 16 = 468 in the design.
    F.btnSuspend->move(F.btnSuspend->x(), F.LblDetail->y() + F.LblDetail->height());
}

void TWinMainStore::UpdateLanguageRow()
{
    TApp* master = FAppManager ? FAppManager->MasterApp() : nullptr;
    // The row is hidden with no master application, or when its language extension is XX.
    const bool visible = master && TextUpperCase(master->LngExt()) != "XX";
    F.LblDLanguage->setVisible(visible);
    F.LblVLanguage->setVisible(visible);
}

// ---- refresh from the manager

void TWinMainStore::UpdateCaptions()
{
    if (!FAppManager)
        return;
    TAppManager& m = *FAppManager;
    // Both start from the current texts, so a state that no case names keeps what was shown.
    QString subtitle = F.LblSubtitle->Text();
    QString button = F.actStart->text();
    switch (m.SyncOp()) {
    case TSyncOp::sncopInstall:
    case TSyncOp::sncopUpdate:
        F.LblInstallDir->SetText(QTr("MainWindow", WinMainTexts::WillBeInstalledIn));
        if (m.IsStateDefault()) {
            subtitle = IsOfflineInstall() ? QTr("MainWindow", "Installa l'applicazione nel PC")
                                          : QTr("MainWindow", "Scarica l'applicazione e installala su questo PC");
            // Repair mode replaces the install subtitle, the folder caption and the button.
            if (IsRepairMode(&m)) {
                subtitle = QTr("MainWindow", "Ripristina l'applicazione nel PC");
                F.LblInstallDir->SetText(QTr("MainWindow", WinMainTexts::IsInstalledIn));
                button = QTr("MainWindow", "Ripristina");
            } else {
                button = QTr("MainWindow", "Installa");
            }
        } else if (m.IsUpdated()) {
            subtitle = QTr("MainWindow", "L'installazione è stata completata");
            button = QTr("MainWindow", "Fine");
        } else if (m.IsSuspended()) {
            subtitle = QTr("MainWindow", "Scarica l'applicazione e installala su questo PC");
            button = QTr("MainWindow", "Riprendi");
        }
        break;
    case TSyncOp::sncopUninstall:
        F.LblInstallDir->SetText(QTr("MainWindow", WinMainTexts::IsInstalledIn));
        F.lblInfoUnistall->SetText(QTr("MainWindow", WinMainTexts::InfoUnistall));
        if (m.IsStateDefault()) {
            subtitle = QTr("MainWindow", "Disinstallazione dell'applicazione");
            button = QTr("MainWindow", "Disinstalla");
        } else if (m.IsUnistalled()) {
            subtitle = QTr("MainWindow", "Rimozione completata");
            button = QTr("MainWindow", "Fine");
        }
        break;
    case TSyncOp::sncopCreateBoot:
        F.LblInstallDir->SetText(QTr("MainWindow", WinMainTexts::WillBeDownloadedIn));
        if (m.IsStateDefault()) {
            subtitle = QTr("MainWindow", "Scarica l'applicazione per installarla su un altro PC");
            button = QTr("MainWindow", "Scarica");
        } else if (m.IsBootCreated()) {
            subtitle = QTr("MainWindow", "L'applicazione è stata scaricata");
            button = QTr("MainWindow", "Fine");
        } else if (m.IsSuspended()) {
            subtitle = QTr("MainWindow", "Scarica l'applicazione per installarla su un altro PC");
            button = QTr("MainWindow", "Riprendi");
        }
        break;
    default:
        break;
    }
    F.LblSubtitle->SetText(subtitle);
    F.actStart->setText(button);
    F.btnInstall->setText(button);
    FitButtonToCaption(*F.btnInstall);
    FitLabelFont(*F.LblSubtitle, 8, false, 1);
}

void TWinMainStore::UpdateProgress()
{
    if (!FAppManager)
        return;
    TAppManager& m = *FAppManager;
    // The bar gets the value clamped to 0..100, and the label gets the raw one: 120 shows 120%
    // with a full bar.
    const int percent = std::clamp(m.ProgressPerc(), 0, 100);
    F.pbUpdaterBar->setValue(percent);
    F.lblPercentage->SetText(QString::number(m.ProgressPerc()) + QStringLiteral("%"));
    // Sized to its text and right-aligned: it grows to the left from its right edge (807).
    const int percentWidth = std::max(18, TextWidth(F.lblPercentage->font(), F.lblPercentage->Text()));
    // A text 30 pixels wide gives a left edge of 777; up to 18 pixels it stays at 789.
    F.lblPercentage->setGeometry(807 - percentWidth, 420, percentWidth, 14);
    F.lblApp->SetText(Q(m.StepName()));
    // State and error are joined by a line break and trimmed, so with no error the break
    // disappears.
    QString state = Q(m.StateInfo()) + QStringLiteral("\r\n") + Q(m.InfoError());
    F.lblState->SetText(state.trimmed());
    F.LblDetail->SetText(Q(m.StateDetail()));
    // With an error, the line wraps across the full 387 pixels and its height follows the text.
    // Otherwise it keeps a single 16-pixel line, ending 5 pixels past the percentage's left edge.
    if (!m.InfoError().empty()) {
        F.lblState->SetColor(ColorError);
        F.lblState->SetWordWrap(true);
        F.lblState->SetEllipsis(false);
        F.lblState->resize(387, F.lblState->height());
        F.lblState->AutoSizeHeight();
    } else {
        F.lblState->SetColor(ColorLink);
        F.lblState->SetWordWrap(false);
        F.lblState->SetEllipsis(true);
        F.lblState->resize(F.lblPercentage->x() - F.lblState->x() + 5, 16);
    }
}

void TWinMainStore::UpdateVisibility()
{
    TAppManager* m = FAppManager.get();
    // busy includes a suspended job, so its step, state and bar stay on screen while it waits.
    const bool busy = m && (m->InRunning() || m->IsSuspended());
    const bool error = m && !m->InfoError().empty();
    const bool running = m && m->InRunning();
    const bool downloading = m && m->InDownloading();

    F.lblApp->setVisible(m && !IsUninstall() && (busy || error));
    F.lblState->setVisible(busy || error);
    // busy is true only with a manager, so m is never null when ProgressPerc is read.
    F.lblPercentage->setVisible(busy && m->ProgressPerc() > 0 && !error);
    F.pbUpdaterBar->setVisible(busy && !error);
    F.pbContinousAnim->setVisible(running && !error);
    // isHidden reads the flag set just above. The detail line needs more than half a megabyte
    // counted, and downloading guarantees a manager for BytesValue.
    F.LblDetail->setVisible(!F.pbUpdaterBar->isHidden() && downloading && RoundedMegabytes(m->BytesValue()) > 0.5);

    // shown turns false once the install or boot copy has finished, hiding the conditions, notices
    // and folder on the final screen.
    const bool shown = m && !m->IsUpdated() && !m->IsBootCreated();
    const bool uninstalled = m && m->IsUnistalled();
    if (IsUninstall()) {
        F.LblCondition->setVisible(false);
        F.LblAutorization->setVisible(false);
        F.lblCreaSetupOffLine->setVisible(false);
        F.lblInfoUnistall->setVisible(m && !uninstalled);
        F.PnlInstallPath->setVisible(m && !uninstalled);
        F.LblInstallDir->setVisible(m && !uninstalled);
        F.actStop->setVisible(false);
        F.actSuspend->setVisible(false);
        // In uninstall mode, the start action is offered before the job ("Disinstalla") and after
        // it ("Fine"), never while it runs.
        F.actStart->setVisible(m && !running && (m->IsStateDefault() || uninstalled));
    } else {
        F.LblCondition->setVisible(shown && !IsCreateBoot());
        F.LblAutorization->setVisible(shown && !IsOfflineInstall());
        F.lblCreaSetupOffLine->setVisible(shown && !IsOfflineInstall() && !IsCreateBoot() && !running);
        F.lblInfoUnistall->setVisible(false);
        F.PnlInstallPath->setVisible(shown);
        F.LblInstallDir->setVisible(shown);
        // downloading is true only with a manager, so m is never null here.
        F.actStop->setVisible(downloading && (m->IsSuspended() || running));
        F.actSuspend->setVisible(running && downloading);
        F.actStart->setVisible(m && !running);
    }
    F.BtnSelDir->setVisible(m && !IsCreateMaster() && !IsUninstall() && !running && !m->IsSuspended());
    // Repair mode hides the conditions and the chooser; the offline link stays only if it was
    // already visible and the installation is the same one.
    if (IsRepairMode(m)) {
        F.LblCondition->setVisible(false);
        F.BtnSelDir->setVisible(false);
        F.lblCreaSetupOffLine->setVisible(!F.lblCreaSetupOffLine->isHidden() && m && m->IsSameInstallation());
    }
    // A silent run never shows the start button; showEvent starts the job instead.
    if (IsSilent())
        F.actStart->setVisible(false);
    // Comes last, so the buttons copy the actions' final state.
    UpdateButtonsFromActions();
}

void TWinMainStore::UpdateCloseRules()
{
    const bool canClose = CanCloseWindow();
    // The updater in the tray ends from its menu also while it downloads: the job is suspended.
    const bool canQuit = canClose || (IsUpdaterMode() && F.actSuspend->isVisible());
    F.actClose->setEnabled(canQuit);
    F.BtnClose->setEnabled(canQuit);
    F.btnOpzioni->setEnabled(canClose);
    if (FAppManager) {
        const TAppManager& m = *FAppManager;
        // A finished job ends with "Fine" (its default button).
        const bool visible = canQuit && (m.IsOneAppStateDefault() || m.IsSuspended() || m.InError() || !canClose);
        F.actClose->setVisible(visible);
        F.BtnClose->setVisible(visible);
        // The options button also needs canClose.
        F.btnOpzioni->setVisible(canClose && visible);
    }
}

bool TWinMainStore::IsUpdaterMode() const { return Startup().CommandLine.IsUpdate(); }

void TWinMainStore::Quit()
{
    // A download in progress is suspended first, so that the next start resumes it.
    if (FAppManager && FAppManager->InRunning()) {
        // While a job runs, quitting needs the suspend action; if Suspend leaves the job running,
        // the window stays.
        if (!F.actSuspend->isVisible())
            return;
        FAppManager->Suspend();
        if (FAppManager->InRunning())
            return;
    }
    // "Esci" ends the program, also where a plain close only hides the window (the tray).
    Terminate();
}

void TWinMainStore::UpdateButtonsFromActions()
{
    F.btnInstall->setVisible(F.actStart->isVisible());
    F.btnInstall->setEnabled(F.actStart->isEnabled());
    F.btnSuspend->setVisible(F.actSuspend->isVisible());
    F.btnSuspend->setEnabled(F.actSuspend->isEnabled());
}

void TWinMainStore::ManagerUpdate()
{
    UpdateProgress();
    UpdateVisibility();
    UpdateCaptions();
    UpdateCloseRules();
    if (FOnRefreshed)
        FOnRefreshed();
    // A silent run ends once the job stops with success, a completed uninstall or an exception
    // message; it is queued, so this refresh returns first.
    if (IsSilent() && FAppManager && !FAppManager->InRunning() &&
        (FAppManager->IsUpdated() || FAppManager->IsUnistalled() || !FAppManager->MsgException().empty()))
        QMetaObject::invokeMethod(this, [this] { Terminate(); }, Qt::QueuedConnection);
}

// ---- commands

bool TWinMainStore::CanCloseWindow() const
{
    // True with no manager; only a running job blocks closing.
    return !FAppManager || !FAppManager->InRunning();
}

void TWinMainStore::StartOrFinish()
{
    if (!FAppManager)
        return;
    TAppManager& m = *FAppManager;
    TApp* master = m.MasterApp();
    // A default or suspended state starts or resumes the job. Each finished state below first
    // disables the start button, so it cannot be pressed twice.
    if (m.IsOneAppStateDefault() || m.IsStateSuspended()) {
        m.Run();
        ManagerUpdate();
        return;
    }
    if (m.IsUpdated()) {
        F.actStart->setEnabled(false);
        UpdateButtonsFromActions();
        // Lets closeEvent close the owner window too.
        FCanCloseWinOwner = true;
        if (master && master->ShutdownSO()) {
            // On yes, a restart is requested and the program ends with success; on no, the window
            // closes like the other finished cases.
            if (ShowMessageBox(Tr("MainWindow", WinMainTexts::AskRestart), CaptionInformazione,
                               Platform::MB_YESNO | Platform::MB_ICONINFORMATION) == Platform::IDYES) {
                Platform::RequestRestart();
                FExitCode = SetupExitSuccess;
                Terminate();
                return;
            }
        } else if (master && master->ExistsShortcut()) {
            // The installed program, started from its own folder with no arguments.
            const std::string exe = master->ExeName();
            Platform::TSpawnOptions options;
            options.Wait = false;
            options.DiscardOutput = true;
            // Everything up to and including the last slash; a name with no slash gives npos + 1 =
            // 0, an empty folder.
            options.WorkingFolder = exe.substr(0, exe.find_last_of('/') + 1);
            Platform::Spawn({exe}, options);
        }
        // Closes through the close action, the same path as the close button and Escape.
        F.actClose->trigger();
        return;
    }
    if (m.IsBootCreated()) {
        F.actStart->setEnabled(false);
        UpdateButtonsFromActions();
        if (master)
            Platform::ShellOpen(master->BootPath());
        F.actClose->trigger();
        return;
    }
    if (m.IsUnistalled()) {
        F.actStart->setEnabled(false);
        UpdateButtonsFromActions();
        F.actClose->trigger();
    }
}

void TWinMainStore::ChooseFolder()
{
    if (!FAppManager || !FAppManager->MasterApp())
        return;
    std::string answer = F.LblDestFld->Text().toStdString();
    // A cancelled dialog or a blank answer leaves the folder as it was.
    if (!Platform::CurrentFrontEnd().BrowseFolder("", answer) || Trim(answer).empty())
        return;
    ApplyChosenFolder(ShortToLongFileName(Trim(answer)));
}

// Returns the warning (after showing it) when EvaluateFolderChoice refuses the folder. Otherwise
// it applies the path to the label and the manager and returns an empty string.
std::string TWinMainStore::ApplyChosenFolder(const std::string& answer)
{
    TApp* master = FAppManager ? FAppManager->MasterApp() : nullptr;
    if (!master)
        return {};
    const TFolderChoice choice =
        EvaluateFolderChoice(answer, master->ProgramName(), master->OnlyDirName(), CurrentFolderFacts());
    if (!choice.Accepted) {
        ShowMessageBox(choice.Warning, CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONWARNING);
        return choice.Warning;
    }
    F.LblDestFld->SetText(Q(choice.Path));
    if (IsCreateBoot())
        FAppManager->SetBootPath(choice.Path);
    else
        FAppManager->SetInstallPath(choice.Path);
    return {};
}

void TWinMainStore::OpenLicence(const QString& url)
{
    // Only web addresses go to the desktop's handler: a descriptor cannot make it open a file
    // or pass it an option.
    const QString lower = url.trimmed().toLower();
    if (lower.startsWith(QStringLiteral("https://")) || lower.startsWith(QStringLiteral("http://")))
        Platform::ShellOpen(url.trimmed().toStdString());
}

void TWinMainStore::PopupOptions()
{
    if (!F.btnOpzioni->isEnabled() || F.btnOpzioni->isHidden())
        return;
    // Opens just below the button, one pixel in from its left edge.
    F.PopupOpzioni->popup(F.btnOpzioni->mapToGlobal(QPoint(1, F.btnOpzioni->height() + 1)));
}

void TWinMainStore::OnOptionsMenuShow()
{
    // The proxy and connection entries appear only where the setup uses the network: never for
    // uninstall, offline install or create-master.
    const bool network = !IsUninstall() && !IsOfflineInstall() && !IsCreateMaster();
    F.mnSettaproxy->setVisible(network);
    F.mnCheckConnection->setVisible(network);
    F.mnClearcache->setVisible(true);
    F.Visualizzafilelog1->setVisible(true);
}

void TWinMainStore::OnInstanceMessage(int parameter)
{
    // 0 also restores a minimized window; every value shows, raises and activates it.
    if (parameter == 0 && isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    if (parameter == 1 && FWinOwner)
        FWinOwner->move(-1000000, FWinOwner->y());
}

bool TWinMainStore::ShowProxyDialog(TAppManager& AManager, TConfigProxy& AConfigProxy, int ACodError)
{
    return OrvoStore::ShowProxyDialog(AManager, AConfigProxy, ACodError, this);
}

void TWinMainStore::Terminate()
{
    // FTerminating lets closeEvent close even while a job runs.
    FTerminating = true;
    CloseWindow();
}

void TWinMainStore::CloseWindow()
{
    close();
}

int TWinMainStore::ExitCode() const
{
    // A code set by a command wins; otherwise the manager's final state decides, with error as the
    // default.
    if (FExitCode >= 0)
        return FExitCode;
    if (!FAppManager || !FAppManager->MasterApp())
        return SetupExitError;
    const TAppManager& m = *FAppManager;
    if (m.IsUpdated() || m.IsUnistalled() || m.IsBootCreated())
        return SetupExitSuccess;
    if (m.InError())
        return SetupExitError;
    if (m.IsStateSuspended())
        return SetupExitSuspended;
    return SetupExitError;
}

// ---- window events

void TWinMainStore::closeEvent(QCloseEvent* event)
{
    // Without Terminate, a running job refuses the close, whether from the window system or from
    // close().
    if (!FTerminating && !CanCloseWindow()) {
        event->ignore();
        return;
    }
    // ReleaseOwner: the chooser comes back where this window was.
    if (FWinOwner) {
        // Clears the start-up context's repair flags before handing back to the owner window.
        Startup().IsAppRepair = false;
        Startup().IsSameInstallation = false;
        FWinOwner->move(pos());
        if (FCanCloseWinOwner)
            QMetaObject::invokeMethod(FWinOwner, "close", Qt::QueuedConnection);
        FWinOwner = nullptr;
    }
    event->accept();
    // Reported once, even if close events repeat; queued, so the close finishes before the
    // callback runs.
    if (!FClosedReported) {
        FClosedReported = true;
        const int code = ExitCode();
        if (FOnClosed)
            QMetaObject::invokeMethod(this, [this, code] { FOnClosed(code); }, Qt::QueuedConnection);
    }
}

void TWinMainStore::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter presses the focused button, else the window's default one ("Installa", "Fine").
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        // A hidden or disabled focused button falls back to the install button, which is pressed
        // only if it too is visible and enabled.
        QAbstractButton* button = focused && focused->isVisible() && focused->isEnabled() ? focused : F.btnInstall;
        if (button->isVisible() && button->isEnabled())
            button->click();
        return;
    }
    case Qt::Key_Escape:
        // Escape is "Esci" where the window offers it.
        if (F.actClose->isVisible() && F.actClose->isEnabled())
            F.actClose->trigger();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void TWinMainStore::mousePressEvent(QMouseEvent* event)
{
    // The borderless window follows the mouse through the window system's own move.
    if (!StartSystemMoveOnPress(this, event))
        QWidget::mousePressEvent(event);
}

} // namespace OrvoStore
