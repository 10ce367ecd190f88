// Test entry point shared by every test program. Each test gets a fresh private folder that
// becomes its ORVOSTORE_ROOT and TMPDIR, so no test sees another's files or the real system
// locations; the folder is removed when the test ends (kept with ORVOSTORE_KEEP_TEST_DIRS=1).
#include "Session/MainThread.h"
#include "Descriptor/ServiceReportQueue.h"
#include "Fixtures/TestEnvironment.h"
#include "Ui/Console/ConsoleMainThread.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The tests run on the thread that started the program: it is their main thread.
    OrvoStore::SetDefaultMainThread(std::make_shared<OrvoStore::TConsoleMainThread>());
    // The programs the tests start use the console unless a test asks for the windows.
    setenv("ORVOSTORE_FRONTEND", "console", 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new OrvoTest::HermeticTestListener());
    const int result = RUN_ALL_TESTS();
    // Reports queued by the tests' log entries are sent (or dropped) before the process ends,
    // so no sending thread is still at work while the program's statics go away.
    OrvoStore::DrainServiceReports();
    // Worker threads take the start-up values from their job's context, never from the start-up
    // object the main thread may be changing.
    if (OrvoTest::TestsReadingStartupOffMainThread() > 0)
        return 1;
    return result;
}
