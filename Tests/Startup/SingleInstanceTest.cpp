#include "Startup/SingleInstance.h"
#include "Startup/StartMarker.h"

#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <utime.h>

using namespace OrvoStore;

TEST(SingleInstance, SecondStartReachesTheRunningWindowOfTheSameSetupOnly)
{
    setenv("XDG_RUNTIME_DIR", OrvoTest::TestTmp().c_str(), 1);
    const std::string id = "0C7F4C39-93B5-4C55-9F7E-3B7B0C0E5A11";
    EXPECT_FALSE(BringRunningInstanceForward(id, 500)); // nobody listens yet

    std::atomic<int> restored{-1};
    TSingleInstanceListener listener;
    ASSERT_TRUE(listener.Start(id, [&](int p) { restored = p; }));
    EXPECT_TRUE(BringRunningInstanceForward(id, 2000));
    EXPECT_EQ(restored.load(), 0);

    // Another setup identifier runs independently.
    EXPECT_FALSE(BringRunningInstanceForward("11111111-2222-3333-4444-555555555555", 500));

    // A second listener for the same setup is refused while the first lives.
    TSingleInstanceListener second;
    EXPECT_FALSE(second.Start(id, nullptr));

    // A wrong message gets no answer that counts.
    std::string answer;
    ASSERT_TRUE(Platform::LocalRequest(SingleInstanceSocketPath(id), "MSG_OrvoStoreOTHER 0", answer, 2000));
    EXPECT_EQ(answer, "");

    listener.Stop();
    EXPECT_FALSE(BringRunningInstanceForward(id, 500));
    struct stat st{};
    EXPECT_NE(lstat(SingleInstanceSocketPath(id).c_str(), &st), 0); // socket file removed
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(StartMarker, FreshMarkerBlocksAndStaleOneIsReplaced)
{
    const std::string marker = OrvoTest::TestTmp() + "/setupABC";
    EXPECT_FALSE(StartMarkerIsFresh(marker));
    ASSERT_TRUE(CreateStartMarker(marker));
    EXPECT_TRUE(StartMarkerIsFresh(marker));

    utimbuf old{};
    old.actime = old.modtime = time(nullptr) - 31;
    ASSERT_EQ(utime(marker.c_str(), &old), 0);
    EXPECT_FALSE(StartMarkerIsFresh(marker));
    struct stat st{};
    EXPECT_NE(lstat(marker.c_str(), &st), 0); // the stale marker was deleted
}
