// Test entry point shared by every test program. Each test gets a fresh private folder that
// becomes its ORVOSTORE_ROOT and TMPDIR, so no test sees another's files or the real system
// locations; the folder is removed when the test ends (kept with ORVOSTORE_KEEP_TEST_DIRS=1).
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new OrvoTest::HermeticTestListener());
    return RUN_ALL_TESTS();
}
