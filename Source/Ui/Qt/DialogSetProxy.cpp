/*
 * A fixed-size borderless dialog for the proxy settings. The constructor builds the controls,
 * shows the info or error text for the code it was given and sets which edits are enabled.
 * SetConfigProxy fills the edits and keeps the settings as they came; GetConfigProxy reads the
 * edits back. Saving stores the settings through the app manager and, with a proxy on, tests the
 * connection; on failure it restores the kept settings and stays open with the error.
 * ShowProxyDialog runs this modally and writes the result back only when the dialog is accepted.
 */
#include "Ui/Qt/DialogSetProxy.h"

#include "Ui/Qt/LabelFit.h"
#include "Ui/Qt/QtText.h"

#include "Apps/SvnErrorText.h"
#include "Base/TextUtils.h"
#include "Session/SetupLog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QWindow>

#include <iterator>

namespace OrvoStore {
namespace {

// Colours of the design (#RRGGBB).
const QColor ColorForm(0xE8, 0xE8, 0xE8);
const QColor ColorBorder(0xC1, 0xA9, 0x00);
const QColor ColorBand(0xFF, 0xDD, 0x00);
const QColor ColorText(0x14, 0x14, 0x14);
const QColor ColorCaption(0x73, 0x73, 0x73);
const QColor ColorError(0xB8, 0x66, 0x0C);

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A field caption keeps to its design width: a longer (translated) text gets a smaller font,
// down to 8 pixels, instead of running under its edit.
void FitCaption(TAcLabel* label)
{
    QFont font = label->font();
    // Shrinks one pixel at a time while the text is wider than the label, stopping at 8 px even if
    // it still does not fit.
    while (font.pixelSize() > 8 && TextWidth(font, label->Text()) > label->width())
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
}

QWidget* MakeBand(QWidget* parent, int x, int y, int w, int h)
{
    auto* band = new QWidget(parent);
    band->setGeometry(x, y, w, h);
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, ColorBand);
    band->setPalette(palette);
    // A press on the band moves the dialog like a press on the form.
    band->setAttribute(Qt::WA_TransparentForMouseEvents);
    return band;
}

TAcLabel* MakeLabel(QWidget* parent, int x, int y, int w, int h, int fontPixels, const QColor& color,
                    const QString& text)
{
    auto* label = new TAcLabel(parent, TextFont(fontPixels), color);
    label->setGeometry(x, y, w, h);
    label->SetText(text);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, int x, int y, int w, int h, bool password = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(x, y, w, h);
    edit->setFrame(false);
    edit->setFont(TextFont(11));
    // A password shows one "*" per character.
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: #141414; padding: 0 2px;%1 }"
                                       "QLineEdit:disabled { background: #F4F4F4; color: #A0A0A0; }")
                            .arg(password ? QStringLiteral(" lineedit-password-character: 42;") : QString()));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, int x, int y, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    // Every button is 80 by 25 pixels at the given position.
    button->setGeometry(x, y, 80, 25);
    button->setFont(TextFont(11));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #818181; border: 0; padding: 0; }"
                                         "QPushButton:hover { background: #8E8E8E; }"
                                         "QPushButton:pressed { background: #B5B5B5; }"
                                         "QPushButton:focus { border: 2px solid #1E1E1E; }"));
    return button;
}

// The wait cursor for as long as the check runs.
struct TOverrideWaitCursor {
    // The override cursor is set on construction and restored on destruction, so it is undone at
    // scope end even if the check throws; copying is deleted so each set is restored once.
    TOverrideWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TOverrideWaitCursor() { QApplication::restoreOverrideCursor(); }
    TOverrideWaitCursor(const TOverrideWaitCursor&) = delete;
    TOverrideWaitCursor& operator=(const TOverrideWaitCursor&) = delete;
};

} // namespace

TDialogSetProxy::TDialogSetProxy(TAppManager& AAppManager, int ACodError, QWidget* parent)
    : QDialog(parent), FAppManager(AAppManager), FCodError(ACodError)
{
    // Having no frame, the dialog draws its own border in paintEvent and moves itself in
    // mousePressEvent.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QTr("ProxyDialog", ProxyTexts::Title));
    setFixedSize(358, 273);
    setFont(TextFont(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorForm);
    palette.setColor(QPalette::WindowText, ColorCaption);
    setPalette(palette);
    setAutoFillBackground(true);

    // The controls must exist before ShowInfo and UpdateEnabled touch them.
    CreateControls();
    ShowInfo();
    UpdateEnabled();

    // Centred on the primary screen's available area; without a screen, the default position
    // stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TDialogSetProxy::CreateControls()
{
    F.shpTop = MakeBand(this, 1, 1, 356, 40);
    F.shpBottom = MakeBand(this, 1, 232, 356, 40);
    F.lblProgram = MakeLabel(this, 10, 3, 344, 29, 19, Qt::black, QTr("ProxyDialog", ProxyTexts::Title));
    F.lblProgram->SetAlignment(Qt::AlignLeft | Qt::AlignBottom);
    F.lblProgram->SetEllipsis(true);
    F.lblInfo = MakeLabel(this, 8, 53, 336, 55, 13, ColorText, QString());
    F.lblInfo->SetWordWrap(true);
    F.lblInfo->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    F.ckExistProxy = new QCheckBox(QTr("ProxyDialog", "Utilizza server proxy http:"), this);
    F.ckExistProxy->setGeometry(8, 114, 305, 17);
    F.ckExistProxy->setFont(TextFont(13));
    F.ckExistProxy->setStyleSheet(QStringLiteral("QCheckBox { color: #737373; }"));
    connect(F.ckExistProxy, &QCheckBox::clicked, this, [this] { ExistProxyClicked(); });

    F.lblIndirizzo = MakeLabel(this, 10, 140, 78, 16, 11, ColorCaption, QTr("ProxyDialog", "Indirizzo:"));
    F.EdIndirizzo = MakeEdit(this, 90, 137, 149, 21);
    F.lblPorta = MakeLabel(this, 242, 140, 54, 16, 11, ColorCaption, QTr("ProxyDialog", "Porta:"));
    F.lblPorta->SetAlignment(Qt::AlignRight | Qt::AlignTop);
    F.EdPorta = MakeEdit(this, 300, 138, 50, 19);
    // The port edit accepts only digits, and an empty text too; no range is checked here.
    F.EdPorta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), F.EdPorta));
    F.lblUserName = MakeLabel(this, 10, 166, 78, 16, 11, ColorCaption, QTr("ProxyDialog", "Nome utente:"));
    F.EdUserName = MakeEdit(this, 90, 164, 260, 19);
    F.lblPassword = MakeLabel(this, 10, 191, 78, 16, 11, ColorCaption, QTr("ProxyDialog", "Password:"));
    F.EdPassword = MakeEdit(this, 90, 189, 260, 19, true);

    // Captions are fitted after they have their text and width, which the fit compares.
    for (TAcLabel* caption : {F.lblIndirizzo, F.lblPorta, F.lblUserName, F.lblPassword})
        FitCaption(caption);

    F.btnOk = MakeButton(this, 185, 240, QTr("ProxyDialog", "Salva"));
    F.btnCancel = MakeButton(this, 270, 240, QTr("ProxyDialog", "Cancel"));
    connect(F.btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(F.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter saves, Escape cancels (the dialog's own rule); Tab follows the reading order.
    F.btnOk->setDefault(true);
    // All seven controls take strong focus and are chained for Tab in this array order.
    QWidget* order[] = {F.ckExistProxy, F.EdIndirizzo, F.EdPorta, F.EdUserName, F.EdPassword, F.btnOk, F.btnCancel};
    for (QWidget* control : order)
        control->setFocusPolicy(Qt::StrongFocus);
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TDialogSetProxy::ShowInfo()
{
    // Code 0 means no error: the default text in the normal colour.
    if (FCodError == 0) {
        F.lblInfo->SetText(QTr("ProxyDialog", ProxyTexts::InfoDefault));
        F.lblInfo->SetColor(ColorText);
        return;
    }
    // Code 12 gives "[12] " followed by the error text for 12 and the wrong-settings text; Trim
    // keeps an empty error text from leaving a leading space.
    const std::string text = "[" + std::to_string(FCodError) + "] " +
                             Trim(SvnErrorText(FCodError) + " " + Tr("ProxyDialog", ProxyTexts::WrongSettings));
    F.lblInfo->SetText(Q(text));
    F.lblInfo->SetColor(ColorError);
}

void TDialogSetProxy::SetConfigProxy(const TConfigProxy& AConfigProxy)
{
    // Kept so that a failed check can put the earlier settings back.
    FOriginalConfigProxy = AConfigProxy;
    F.ckExistProxy->setChecked(AConfigProxy.ExistProxy);
    F.EdIndirizzo->setText(Q(AConfigProxy.Host));
    F.EdPorta->setText(Q(AConfigProxy.Port));
    F.EdUserName->setText(Q(AConfigProxy.Username));
    F.EdPassword->setText(Q(AConfigProxy.Password));
    // The edits' enabled state follows the checkbox just loaded.
    UpdateEnabled();
}

TConfigProxy TDialogSetProxy::GetConfigProxy() const
{
    // Fields the dialog has no edit for take what TConfigProxy::Create gives them.
    TConfigProxy proxy = TConfigProxy::Create();
    proxy.ExistProxy = F.ckExistProxy->isChecked();
    proxy.Host = F.EdIndirizzo->text().toStdString();
    proxy.Port = F.EdPorta->text().toStdString();
    proxy.Username = F.EdUserName->text().toStdString();
    proxy.Password = F.EdPassword->text().toStdString();
    return proxy;
}

void TDialogSetProxy::UpdateEnabled()
{
    const bool on = F.ckExistProxy->isChecked();
    for (QLineEdit* edit : {F.EdIndirizzo, F.EdPorta, F.EdUserName, F.EdPassword})
        edit->setEnabled(on);
    // Captions are dark while the proxy is on and grey while it is off.
    for (TAcLabel* label : {F.lblIndirizzo, F.lblPorta, F.lblUserName, F.lblPassword})
        label->SetColor(on ? ColorText : ColorCaption);
}

void TDialogSetProxy::ExistProxyClicked()
{
    UpdateEnabled();
    // Focus moves to the address only when the edit is enabled and the dialog is visible.
    if (F.EdIndirizzo->isEnabled() && F.EdIndirizzo->isVisible() && isVisible())
        F.EdIndirizzo->setFocus();
}

void TDialogSetProxy::btnOkClick()
{
    const TConfigProxy proxy = GetConfigProxy();
    // The settings are saved before the check runs.
    FAppManager.SaveProxy(proxy);

    bool good = true;
    // With no proxy there is no check and the dialog is accepted.
    if (proxy.ExistProxy) {
        std::string infoError;
        int code = 0;
        {
            TOverrideWaitCursor cursor;
            F.lblInfo->SetText(QTr("ProxyDialog", ProxyTexts::Checking));
            F.lblInfo->SetColor(ColorText);
            // repaint paints at once, because the blocking check that follows keeps the event loop
            // from painting the checking text.
            F.lblInfo->repaint();
            good = FAppManager.CheckConnection(infoError, code);
        }
        if (!good) {
            // A failure without a code of its own still reads as a failure.
            FCodError = code != 0 ? code : -10;
            ShowInfo();
            // The log gets the reported code, which can be 0 even though -10 is shown.
            WriteLog(stlgSetProxy, infoError, {}, code);
        }
    }
    if (good) {
        accept();
        return;
    }
    // After a failed check the manager is given back the settings from SetConfigProxy, and the
    // dialog stays open for another try.
    FAppManager.SaveProxy(FOriginalConfigProxy);
}

void TDialogSetProxy::paintEvent(QPaintEvent* event)
{
    // The one-pixel border is drawn over the base painting, along the outer edge.
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(ColorBorder);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void TDialogSetProxy::mousePressEvent(QMouseEvent* event)
{
    // The borderless window follows the mouse through the window system's own move.
    if (!StartSystemMoveOnPress(this, event))
        QDialog::mousePressEvent(event);
}

bool ShowProxyDialog(TAppManager& AAppManager, TConfigProxy& AConfigProxy, int ACodError, QWidget* parent)
{
    TDialogSetProxy dialog(AAppManager, ACodError, parent);
    dialog.SetConfigProxy(AConfigProxy);
    // On rejection AConfigProxy is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The settings are read back only from an accepted dialog.
    AConfigProxy = dialog.GetConfigProxy();
    return true;
}

} // namespace OrvoStore
