/*
 * Builds the test program's one QApplication on Qt's offscreen platform with a 1280 x 800 screen,
 * sends key presses as a keyboard does, and gives the window tests a fixture whose tear-down
 * undoes its set-up in reverse: windows first, then language, master list and dispatcher, then the
 * base fixture.
 */
#include "QtTestSupport.h"

#include "Session/StartupContext.h"
#include "Ui/Texts/UiLanguage.h"

#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Kept outside the namespace: Q_INIT_RESOURCE cannot be used inside one.
static void InitPictures() { Q_INIT_RESOURCE(Pictures); }

namespace fs = std::filesystem;

namespace OrvoTest {

QApplication& TestApplication()
{
    // Never destroyed: at the program's exit Qt's own globals are gone before function-local
    // statics, and a QApplication deleted then touches them.
    static QApplication* application = [] {
        // One screen of a common laptop (1280 x 800); offscreen's own 800 x 600 is narrower than
        // the windows' design, which then scroll.
        const std::string config = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/offscreen-screen.json";
        fs::create_directories(fs::path(config).parent_path());
        std::ofstream(config) << R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                                 R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        // Set before the QApplication exists, since the platform is chosen when it is constructed.
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        // Static: QApplication keeps referring to argc and argv for its whole life.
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
    // Comes first so the base fixture and the dispatcher find the application already there.
    TestApplication();
    AppJobFixture::SetUp();
    Dispatcher = std::make_shared<OrvoStore::TQtMainThread>();
    OrvoStore::SetMainThread(Dispatcher);
    auto& s = OrvoStore::Startup();
    s.ExecutableFile = SetupFolder() + "orvostore-setup";
    fs::create_directories(SetupFolder());
    // Overwritten so a rerun into the same folder does not fail on the existing file.
    fs::copy_file(ORVOSTORE_SETUP_EXE, s.ExecutableFile, fs::copy_options::overwrite_existing);
    s.MasterDipList = &NoDependencies;
    s.CommandLine = OrvoStore::TCommandLine();
}

void QtWindowFixture::TearDown()
{
    // The windows go while the dispatcher they may call still exists.
    CloseWindows();
    OrvoStore::SelectUiLanguage("IT");
    OrvoStore::Startup().MasterDipList = nullptr;
    OrvoStore::SetMainThread(nullptr);
    Dispatcher.reset();
    AppJobFixture::TearDown();
}

} // namespace OrvoTest
