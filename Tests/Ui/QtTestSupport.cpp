#include "QtTestSupport.h"

#include "Session/StartupContext.h"
#include "Ui/Texts/UiLanguage.h"

#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

static void InitPictures() { Q_INIT_RESOURCE(Pictures); }

namespace fs = std::filesystem;

namespace OrvoTest {

QApplication& TestApplication()
{
    // Never destroyed: at the program's exit Qt's own globals are gone before function-local
    // statics, and a QApplication deleted then touches them.
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        auto* app = new QApplication(argc, argv);
        InitPictures();
        return app;
    }();
    return *application;
}

void PressKey(QWidget& window, int key)
{
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

std::string QtWindowFixture::SetupFolder() { return TestDir() + "/setup/"; }

void QtWindowFixture::SetUp()
{
    TestApplication();
    AppJobFixture::SetUp();
    Dispatcher = std::make_shared<OrvoStore::TQtMainThread>();
    OrvoStore::SetMainThread(Dispatcher);
    auto& s = OrvoStore::Startup();
    s.ExecutableFile = SetupFolder() + "orvostore-setup";
    fs::create_directories(SetupFolder());
    fs::copy_file(ORVOSTORE_SETUP_EXE, s.ExecutableFile, fs::copy_options::overwrite_existing);
    s.MasterDipList = &NoDependencies;
    s.CommandLine = OrvoStore::TCommandLine();
}

void QtWindowFixture::TearDown()
{
    CloseWindows();
    OrvoStore::SelectUiLanguage("IT");
    OrvoStore::Startup().MasterDipList = nullptr;
    OrvoStore::SetMainThread(nullptr);
    Dispatcher.reset();
    AppJobFixture::TearDown();
}

} // namespace OrvoTest
