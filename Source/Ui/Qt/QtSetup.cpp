#include "Ui/Qt/QtSetup.h"

#include "Session/MainThread.h"
#include "Platform/CarriedRunTime.h"
#include "Platform/FrontEnd.h"
#include "Startup/StartupSequence.h"
#include "Ui/Qt/QtFrontEnd.h"
#include "Ui/Qt/QtMainThread.h"
#include "Ui/Qt/QtStartupUi.h"
#include "Ui/Qt/WinAboutIniziale.h"
#include "Ui/Texts/UiLanguage.h"

#include <QApplication>
#include <QIcon>

#include <memory>

// The pictures are compiled into a static library: they are registered by name.
static void InitPictures() { Q_INIT_RESOURCE(Pictures); }

namespace OrvoStore {

int RunQtSetup(int argc, char** argv)
{
    // Qt sees only the program name: the setup's switches are never read as Qt options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // A packed setup carries Qt's plugins and translations in its run-time; Qt would look for
    // them beside the loader that runs the program, or in the system's Qt.
    if (const std::string& runTime = Platform::CarriedRunTimeFolder(); !runTime.empty()) {
        QCoreApplication::setLibraryPaths({QString::fromStdString(runTime + "plugins")});
        SetQtTranslationsFolder(runTime + "translations");
    }
    QApplication application(qtArgc, qtArgv);
    InitPictures();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvostore/MainIcon.png")));
    QApplication::setQuitOnLastWindowClosed(false);

    auto dispatcher = std::make_shared<TQtMainThread>();
    SetDefaultMainThread(dispatcher);
    Platform::SetFrontEnd(std::make_shared<TQtFrontEnd>());
    int code;
    {
        TQtStartupUi ui;
        code = RunSetup(argc, argv, ui);
        ui.HideSplash();
    }
    Platform::SetFrontEnd(nullptr);
    SetDefaultMainThread(nullptr);
    return code;
}

} // namespace OrvoStore
