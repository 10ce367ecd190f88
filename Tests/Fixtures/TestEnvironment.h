#pragma once
// Hermetic per-test environment: ORVOSTORE_ROOT and TMPDIR point into a fresh folder for the
// duration of each test, and each test starts from a fresh start-up state (start-up object and
// package description). A test in which the start-up object was read off the main thread is
// reported and fails the test program (see StartupCallsOffMainThread). Called on the test's main
// thread by gtest.
#include <gtest/gtest.h>

#include <string>

namespace OrvoTest {

class HermeticTestListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;
};

// The current test's private folder (ends without "/"), its ORVOSTORE_ROOT and its TMPDIR.
// Tests during which the start-up object was read off the main thread (0 when none).
int TestsReadingStartupOffMainThread();

const std::string& TestDir();
std::string TestRoot();
std::string TestTmp();

// Small file helpers for tests.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Bytes that do not compress, the same for the same seed.
std::string RandomBytes(std::size_t size, unsigned seed);

} // namespace OrvoTest
