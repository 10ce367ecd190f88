// The keyboard on the setup's message boxes, as a person presses it: Enter answers the default
// button, Escape never answers yes.
#include "QtTestSupport.h"

#include "Session/MainThread.h"
#include "Ui/Qt/QtFrontEnd.h"
#include "Ui/Qt/QtMainThread.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace OrvoStore;
using namespace OrvoStore::Platform;

namespace {

// Shows a box with `flags` and presses `key` on it once it is up; the answer.
int AnswerByKey(unsigned flags, int key)
{
    QTimer pressing;
    QObject::connect(&pressing, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            pressing.stop();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &release);
        }
    });
    pressing.start(20);
    TQtFrontEnd frontEnd;
    return frontEnd.ShowMessageBox("Vuoi eliminare i file memorizzati nella cache?", "INFORMAZIONE", flags);
}

} // namespace

TEST(MessageBoxKeys, EnterAnswersTheDefaultAndEscapeNeverAnswersYes)
{
    OrvoTest::TestApplication();
    SetMainThread(std::make_shared<TQtMainThread>());
    const struct {
        unsigned Flags;
        int Key;
        int Expected;
    } cases[] = {
        {MB_YESNO, Qt::Key_Escape, IDNO},
        {MB_YESNO, Qt::Key_Return, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Escape, IDNO},
        {MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL},
        {MB_OKCANCEL, Qt::Key_Escape, IDCANCEL},
        {MB_OK, Qt::Key_Escape, IDOK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnswerByKey(c.Flags | MB_ICONINFORMATION, c.Key), c.Expected) << std::hex << c.Flags << " key " << c.Key;
    SetMainThread(nullptr);
}
