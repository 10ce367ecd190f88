#include "QtTestSupport.h"

#include <cstdlib>
#include <memory>

static void InitPictures() { Q_INIT_RESOURCE(Pictures); }

namespace OrvoTest {

QApplication& TestApplication()
{
    static std::unique_ptr<QApplication> application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        auto app = std::make_unique<QApplication>(argc, argv);
        InitPictures();
        return app;
    }();
    return *application;
}

} // namespace OrvoTest
