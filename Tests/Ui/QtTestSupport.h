#pragma once
// The QApplication of the widget tests (Qt's offscreen platform), created once for the test
// program, and the base fixture of the main-window tests.
#include "Apps/AppTestSupport.h"
#include "Descriptor/AppSetupList.h"
#include "Ui/Qt/QtMainThread.h"

#include <QApplication>

#include <memory>

namespace OrvoTest {

// The application; created on first use on the test's main thread.
QApplication& TestApplication();

// A key pressed and released on the window's focused control (the window itself when none has
// the focus), as the keyboard sends it: what a control ignores goes up to its window.
void PressKey(QWidget& window, int key);

// What every main-window test starts from: the application, the Qt dispatcher as the main
// thread, the setup program copied into a folder of the test's own (an install copies it as the
// installer, and its folder is the setup folder), a master without dependencies and no switch.
// The window a test opens is closed before the dispatcher goes.
class QtWindowFixture : public AppJobFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Releases the test's windows; called first by TearDown.
    virtual void CloseWindows() {}
    // The folder the copied setup program lies in (with "/").
    static std::string SetupFolder();

    std::shared_ptr<OrvoStore::TQtMainThread> Dispatcher;
    OrvoStore::TDatiAppList NoDependencies;
};

} // namespace OrvoTest
