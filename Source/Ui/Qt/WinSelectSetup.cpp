/*
 * Shows a fixed-size borderless chooser that lists the applications from ChooserAppNames as
 * exclusive radio buttons and opens a TWinMainStore for the selected one when the install button
 * is pressed. The constructor builds the controls, fills the list and fits the window to the
 * screen. Keys reach keyPressEvent even when the install button has focus, through eventFilter.
 * The main window reports its end through WinMainClosed, which stores the exit code. closeEvent
 * hands the final code to the onClosed callback exactly once, on a later turn of the event loop.
 */
#include "Ui/Qt/WinSelectSetup.h"

#include "Ui/Qt/QtText.h"

#include "Platform/X11Display.h"
#include "Startup/SetupChooser.h"
#include "Startup/StartupSequence.h"
#include "Session/StartupContext.h"
#include "Ui/Qt/ScreenFit.h"
#include "Ui/Qt/WinMainStore.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace OrvoStore {
namespace {

const QColor ColorForm(0xE8, 0xE8, 0xE8);
const QColor ColorText(0x14, 0x14, 0x14);

QString Q(const std::string& text) { return QString::fromStdString(text); }

QPixmap Picture(const char* name)
{
    return QPixmap(QStringLiteral(":/orvostore/%1.png").arg(QLatin1String(name)));
}

// A radio button whose text ends with an ellipsis when it does not fit its width.
class TElidedRadioButton : public QRadioButton {
public:
    // The full text is kept apart from the shown text, because resizeEvent replaces the shown text
    // with a shortened copy; the tooltip always carries the whole name.
    TElidedRadioButton(const QString& text, QWidget* parent) : QRadioButton(parent), FFullText(text)
    {
        setToolTip(text);
    }
    QString FullText() const { return FFullText; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QRadioButton::resizeEvent(event);
        // The room left for the text is the width minus the indicator, the label spacing and 4
        // pixels of slack, never below 0. A button narrower than its indicator therefore shows
        // only the ellipsis.
        const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this) +
                              style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this) + 4;
        setText(fontMetrics().elidedText(FFullText, Qt::ElideRight, std::max(0, width() - indicator)));
    }

private:
    QString FFullText;
};

// The largest font, from the designed size down, in which every word of the text fits the
// label's width and the wrapped text its height (the stand-in font is wider than the designed
// one).
QFont FittingWrappedFont(const QString& text, const QSize& box, int designedPixels)
{
    // Counts down one pixel at a time from the designed size and stops at 12 even if the text
    // still does not fit. For example, with a designed size of 37 that fits only at 30, eight
    // fonts are measured. A designed size of 12 or less returns at once.
    for (int pixels = designedPixels;; --pixels) {
        QFont font = TextFont(pixels);
        const QFontMetrics metrics(font);
        bool wordsFit = true;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            wordsFit = wordsFit && metrics.horizontalAdvance(word) <= box.width();
        // The height of the wrapped text is measured in a box of the label's width that is tall
        // enough never to clip it.
        const int height = metrics.boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap, text).height();
        if ((wordsFit && height <= box.height()) || pixels <= 12)
            return font;
    }
}

} // namespace

TWinSelectSetup::TWinSelectSetup(std::function<void(int)> onClosed) : QWidget(nullptr), FOnClosed(std::move(onClosed))
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The size matches the background panel and the fixed geometry of every control placed on it
    // in CreateControls.
    setFixedSize(830, 525);
    setFont(TextFont(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorForm);
    setPalette(palette);
    setAutoFillBackground(true);

    CreateControls();

    const QString title = Q(Startup().MasterApp.ProgramName) + QStringLiteral(" Setup");
    setWindowTitle(title);
    QGuiApplication::setApplicationDisplayName(title);

    // The background is stretched unless every screen reports 96 logical dots per inch. An empty
    // screen list also counts as not all at 96.
    const auto screens = QGuiApplication::screens();
    bool all96 = !screens.isEmpty();
    for (const QScreen* screen : screens)
        all96 = all96 && std::lround(screen->logicalDotsPerInch()) == 96;
    F.pnlSfondo->SetStretched(!all96);

    FillApplications();

    // Centred on the screen, and never larger than its free area; on a smaller one the texts
    // and buttons on the right come first, the picture on the left is only background.
    FitWindowToScreen(*this, *F.pnlSfondo, Qt::AlignRight);
}

TWinSelectSetup::~TWinSelectSetup() = default;

void TWinSelectSetup::CreateControls()
{
    // Every control's geometry is given in the 830x525 coordinates of this panel.
    F.pnlSfondo = new TBackgroundPanel(this, ColorForm, Picture("Background"));
    F.pnlSfondo->setGeometry(0, 0, 830, 525);
    QWidget* p = F.pnlSfondo;

    const QString title = QTr("Chooser", SelectSetupTexts::Title);
    // The title starts at 37 pixels and is shrunk by FittingWrappedFont until it fits the 365x119
    // label.
    F.LblTitolo = new TAcLabel(p, FittingWrappedFont(title, QSize(365, 119), 37), ColorText);
    F.LblTitolo->setGeometry(425, 26, 365, 119);
    F.LblTitolo->SetWordWrap(true);
    F.LblTitolo->SetText(title);

    F.RadioGrpApplicazioni = new QWidget(p);
    F.RadioGrpApplicazioni->setGeometry(436, 192, 352, 193);
    F.RadioGrpApplicazioni->setFont(TextFont(21));
    F.RadioGrpApplicazioni->setStyleSheet(QStringLiteral("QRadioButton { color: #505050; }"
                                                         "QRadioButton:focus { outline: none; }"));
    auto* layout = new QVBoxLayout(F.RadioGrpApplicazioni);
    layout->setContentsMargins(0, 0, 0, 0);
    // The group owns the exclusivity, so the radio buttons can live in a plain widget with a
    // vertical layout.
    F.RadioButtons = new QButtonGroup(this);
    F.RadioButtons->setExclusive(true);
    connect(F.RadioButtons, &QButtonGroup::idClicked, this, [this](int) { RadioButtonClick(); });

    F.btnInstall = new QPushButton(QTr("Chooser", SelectSetupTexts::Next), p);
    F.btnInstall->setGeometry(716, 449, 91, 30);
    F.btnInstall->setFont(TextFont(13, true));
    F.btnInstall->setCursor(Qt::PointingHandCursor);
    F.btnInstall->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #0C7F07; border: 1px solid #0C7F07; padding: 0; }"
                                               "QPushButton:hover { background: #0E9408; }"
                                               "QPushButton:pressed { background: #8FCD91; }"
                                               "QPushButton:disabled { background: #A9C9A8; border-color: #A9C9A8; }"
                                               "QPushButton:focus { border: 2px solid #1E1E1E; }"));
    connect(F.btnInstall, &QPushButton::clicked, this, [this] { btnInstallClick(); });
    // A focused button would take the arrows for itself: the list keeps them.
    F.btnInstall->installEventFilter(this);

    F.BtnClose = new TPictureButton(p, Picture("Close"), Picture("CloseHover"));
    F.BtnClose->setGeometry(801, 5, 22, 22);
    connect(F.BtnClose, &QAbstractButton::clicked, this, [this] { close(); });

    F.lblVersioneStr = new TAcLabel(p, TextFont(8), Qt::black);
    F.lblVersioneStr->setGeometry(5, 511, 133, 13);
    F.lblVersioneStr->SetEllipsis(true);
    F.lblVersioneStr->SetText(Q(SelectSetupTexts::Version));
}

void TWinSelectSetup::FillApplications()
{
    // Old buttons are taken out of the group before they are deleted, and every layout item,
    // stretches included, is removed, so a second fill starts from an empty group.
    auto* layout = static_cast<QVBoxLayout*>(F.RadioGrpApplicazioni->layout());
    for (QAbstractButton* button : F.RadioButtons->buttons()) {
        F.RadioButtons->removeButton(button);
        delete button;
    }
    while (layout->count() > 0)
        delete layout->takeAt(0);
    // The buttons sit in the middle of the group.
    layout->addStretch(1);
    // The button ids equal the positions in ChooserAppNames, so AppIdx is an index into that list.
    int id = 0;
    for (const std::string& name : ChooserAppNames()) {
        auto* button = new TElidedRadioButton(Q(name), F.RadioGrpApplicazioni);
        // The radio buttons never take focus, so the arrow keys always reach keyPressEvent.
        button->setFocusPolicy(Qt::NoFocus);
        F.RadioButtons->addButton(button, id++);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    // The first entry is preselected when the list is not empty. With no entries nothing is
    // checked, AppIdx is -1 and the install button stays disabled.
    if (QAbstractButton* first = F.RadioButtons->button(0))
        first->setChecked(true);
    RadioButtonClick();
}

int TWinSelectSetup::AppIdx() const
{
    return F.RadioButtons->checkedId();
}

void TWinSelectSetup::RadioButtonClick()
{
    F.btnInstall->setEnabled(AppIdx() != -1);
}

void TWinSelectSetup::btnInstallClick()
{
    // Nothing happens while a main window is already up, or when ChooseSetup returns false for the
    // selected index.
    if (FWinMain || !ChooseSetup(AppIdx()))
        return;
    FWinMain = std::make_unique<TWinMainStore>([this](int code) { WinMainClosed(code); });
    FWinMain->SetWinOwner(this);
    // The main window is application modal and is placed where the chooser is, so the chooser
    // cannot be used while it is up.
    FWinMain->setWindowModality(Qt::ApplicationModal);
    FWinMain->move(pos());
    FWinMain->show();
}

void TWinSelectSetup::WinMainClosed(int exitCode)
{
    // The code is kept for closeEvent, because the main window pointer is gone by then.
    FExitCode = exitCode;
    // Deleted once its own close has been handled; the chooser may open another.
    if (FWinMain)
        FWinMain.release()->deleteLater();
}

void TWinSelectSetup::OnInstanceMessage(int parameter)
{
    // While a main window is up, the message is handled by that window.
    if (FWinMain) {
        FWinMain->OnInstanceMessage(parameter);
        return;
    }
    // Parameter 0 restores a minimized chooser first; any parameter shows it, raises it and
    // activates it.
    if (parameter == 0 && isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TWinSelectSetup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window class is set only on the first show, because the native window id exists from
    // then on.
    if (FShownOnce)
        return;
    FShownOnce = true;
    // Another start of the same setup, and the tests, find the chooser by the main window's class.
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        Platform::SetX11WindowClass(static_cast<std::uint32_t>(winId()), "orvostore-setup", MainWindowClassName());
}

void TWinSelectSetup::closeEvent(QCloseEvent* event)
{
    // The close is always accepted. FClosedReported makes a second close report nothing.
    event->accept();
    if (FClosedReported)
        return;
    FClosedReported = true;
    // SetupExitError stands in when no main window ever reported a code; a main window that is
    // still up supplies its own code instead.
    int code = FExitCode >= 0 ? FExitCode : SetupExitError;
    if (FWinMain)
        code = FWinMain->ExitCode();
    if (FOnClosed)
        QMetaObject::invokeMethod(this, [this, code] { FOnClosed(code); }, Qt::QueuedConnection);
}

bool TWinSelectSetup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == F.btnInstall && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        // These keys are sent to the window's own handler and consumed, so the button never reacts
        // to them itself.
        case Qt::Key_Escape: keyPressEvent(static_cast<QKeyEvent*>(event)); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TWinSelectSetup::keyPressEvent(QKeyEvent* event)
{
    // The list answers the arrows wherever the focus is; Enter goes on, Escape closes.
    const int count = static_cast<int>(F.RadioButtons->buttons().size());
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (count == 0)
            return;
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        const int current = AppIdx();
        // With nothing selected, either arrow selects the first entry. Otherwise the step is
        // clamped to the list: with 3 entries and entry 2 selected, Down asks for 3, the clamp
        // gives 2, and the selection stays on the last entry.
        const int next = current < 0 ? 0 : std::clamp(current + step, 0, count - 1);
        F.RadioButtons->button(next)->setChecked(true);
        RadioButtonClick();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter starts the install only when an entry is selected, because the button is enabled
        // only then.
        if (F.btnInstall->isEnabled())
            F.btnInstall->click();
        return;
    case Qt::Key_Escape: close(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void TWinSelectSetup::mousePressEvent(QMouseEvent* event)
{
    // The borderless window follows the mouse through the window system's own move.
    if (!StartSystemMoveOnPress(this, event))
        QWidget::mousePressEvent(event);
}

} // namespace OrvoStore
