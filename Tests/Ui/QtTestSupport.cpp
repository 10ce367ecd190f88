#include "QtTestSupport.h"

#include <cstdlib>

static void InitPictures() { Q_INIT_RESOURCE(Pictures); }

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

} // namespace OrvoTest
