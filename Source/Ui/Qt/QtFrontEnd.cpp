/*
 * Maps the engine's message-box flags and answer codes onto QMessageBox, opens the folder dialog
 * and counts wait-cursor requests. Each public call goes through OnMainThread, so a call from a
 * worker blocks until the main thread has run the dialog and the result comes back.
 */
#include "Ui/Qt/QtFrontEnd.h"

#include "Session/MainThread.h"
#include "Platform/SystemPaths.h"
#include "Ui/Qt/QtText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QFileDialog>
#include <QMessageBox>

#include <filesystem>
#include <vector>

namespace OrvoStore {

namespace fs = std::filesystem;

namespace {

using namespace Platform;

// Runs fn on the main thread and answers its result.
template <typename TResult, typename TFn>
TResult OnMainThread(TFn fn)
{
    // On the main thread fn runs directly; elsewhere Synchronize waits while result is written by
    // reference, so TResult must be default-constructible and assignable.
    auto dispatcher = CurrentMainThread();
    if (dispatcher->IsMainThread())
        return fn();
    TResult result{};
    dispatcher->Synchronize([&] { result = fn(); });
    return result;
}

struct TButtonSet {
    std::vector<std::pair<QMessageBox::StandardButton, int>> Buttons; // in the order of the flags
};

const TButtonSet& ButtonsOf(unsigned flags)
{
    // The low four bits select the set: 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel,
    // 4 Yes/No, 5 Retry/Cancel. Values from 6 to 15 fall back to OK only. Each set's order also
    // gives the index of its default button.
    static const std::vector<TButtonSet> sets = {
        {{{QMessageBox::Ok, IDOK}}},
        {{{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}},
        {{{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}},
        {{{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}},
        {{{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}},
        {{{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}},
    };
    const unsigned set = flags & 0xFu;
    return set < sets.size() ? sets[set] : sets[0];
}

// The buttons' own texts in the interface language (Qt's are English without its translations).
QString ButtonText(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return QTr("MessageBox", "OK");
    case QMessageBox::Cancel: return QTr("MessageBox", "Annulla");
    case QMessageBox::Abort: return QTr("MessageBox", "Interrompi");
    case QMessageBox::Retry: return QTr("MessageBox", "Riprova");
    case QMessageBox::Ignore: return QTr("MessageBox", "Ignora");
    case QMessageBox::Yes: return QTr("MessageBox", "Sì");
    case QMessageBox::No: return QTr("MessageBox", "No");
    default: return {};
    }
}

QMessageBox::Icon IconOf(unsigned flags)
{
    // The icon is chosen by bits 0xF0; any other value shows no icon.
    switch (flags & 0xF0u) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QString DialogText(const std::string& text)
{
    QString result = QString::fromStdString(text);
    // The engine's texts use "\r\n" line ends (the folder warnings, for example); the box gets
    // plain "\n".
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

} // namespace

int TQtFrontEnd::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    return OnMainThread<int>([&] {
        QMessageBox box(IconOf(flags), QString::fromStdString(caption), DialogText(text));
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.setWindowModality(Qt::ApplicationModal);
        const TButtonSet& set = ButtonsOf(flags);
        for (const auto& [button, answer] : set.Buttons)
            box.addButton(button)->setText(ButtonText(button));
        // Bits 0xF00 give the default button's index. On Yes/No, 0x100 picks No; an index past the
        // set picks the first button.
        const std::size_t defaultIndex = (flags & 0xF00u) >> 8;
        box.setDefaultButton(set.Buttons[defaultIndex < set.Buttons.size() ? defaultIndex : 0].first);
        // Escape, or a box closed by the window system, never answers yes: Cancel where there is
        // one, else No, else the default (a box with only OK, or Abort/Retry/Ignore).
        if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
            box.setEscapeButton(cancel);
        else if (QAbstractButton* no = box.button(QMessageBox::No))
            box.setEscapeButton(no);
        else
            box.setEscapeButton(box.defaultButton());
        // An arrow cursor is pushed over any wait cursor while the box is open, then popped.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        box.exec();
        QApplication::restoreOverrideCursor();
        // If the clicked button is not in the set, the answer is DefaultButton(flags).
        const auto clicked = box.standardButton(box.clickedButton());
        for (const auto& [button, answer] : set.Buttons)
            if (button == clicked)
                return answer;
        return DefaultButton(flags);
    });
}

// Where a folder dialog opens: the folder given, or the nearest folder above it that exists
// (an install folder is made only by the install); the user's home when nothing is given. Never
// the program's own working folder.
std::string DialogStartFolder(const std::string& folder)
{
    std::error_code ec;
    // A relative or empty path skips the loop and gives the home folder. The stop at the root is
    // needed because the root is its own parent. Example: a missing "/opt/Prog/" tries
    // "/opt/Prog/", then "/opt/Prog", then returns "/opt". Errors such as a denied permission
    // count as "not a folder".
    fs::path p = fs::path(folder).lexically_normal();
    if (p.is_absolute()) {
        for (; !p.empty(); p = p.parent_path()) {
            if (fs::is_directory(p, ec))
                return p.string();
            if (p == p.root_path())
                break;
        }
    }
    return Platform::HomeFolder();
}

bool TQtFrontEnd::BrowseFolder(const std::string& title, std::string& folder)
{
    // folder changes only when the dialog returns a folder; a cancel (empty answer) leaves it as
    // it was.
    std::string chosen;
    const bool ok = OnMainThread<bool>([&] {
        const QString answer = QFileDialog::getExistingDirectory(
            QApplication::activeWindow(), QString::fromStdString(title), QString::fromStdString(DialogStartFolder(folder)),
            QFileDialog::ShowDirsOnly);
        if (answer.isEmpty())
            return false;
        chosen = answer.toStdString();
        return true;
    });
    if (ok)
        folder = chosen;
    return ok;
}

void TQtFrontEnd::SetWaitCursor(bool waiting)
{
    OnMainThread<bool>([&] {
        if (waiting) {
            // Nested requests push the wait cursor once and pop it when the last one ends.
            // Example: true, true, false keeps waiting; a second false restores the cursor. Extra
            // falls at depth 0 are ignored.
            if (FWaitDepth++ == 0)
                QApplication::setOverrideCursor(Qt::WaitCursor);
        } else if (FWaitDepth > 0 && --FWaitDepth == 0) {
            QApplication::restoreOverrideCursor();
        }
        return true;
    });
}

} // namespace OrvoStore
