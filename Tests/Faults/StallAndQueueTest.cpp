// Two guards against a silent peer: the watch that ends a transfer receiving nothing, and the
// queue that sends the setup service's reports without holding their caller.
#include "Descriptor/ServiceReportQueue.h"
#include "Platform/ConfinedFolder.h"
#include "Transfer/StallWatch.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

using namespace OrvoStore;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(StallWatch, SilenceCountsOnlyAfterTheFirstTrafficAndEndsAfterTheLimit)
{
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    TStallWatch watch(60s, [&] { return now; });
    watch.Start();
    now += 10min; // local work before any byte: not silence
    EXPECT_FALSE(watch.Stalled());
    watch.Bytes(100);
    now += 59s;
    EXPECT_FALSE(watch.Stalled());
    watch.Bytes(100); // the same total is no traffic
    now += 2s;
    EXPECT_TRUE(watch.Stalled());
    EXPECT_EQ(watch.SilentMs(), 61000);
    watch.Activity(); // a file written from received data
    EXPECT_FALSE(watch.Stalled());
    now += 30s;
    watch.Bytes(5000);
    now += 45s;
    EXPECT_FALSE(watch.Stalled());
    watch.Start(); // the next operation starts disarmed
    now += 5min;
    EXPECT_FALSE(watch.Stalled());
}

TEST(StallWatch, AnOperationThatBeginsWithARequestIsSilentFromItsStart)
{
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    TStallWatch watch(60s, [&] { return now; });
    watch.Bytes(500);
    now += 10min;
    // The previous operation's silence is forgotten: the limit counts from this start.
    watch.Start(TStallStart::Now);
    EXPECT_FALSE(watch.Stalled());
    EXPECT_EQ(watch.SilentMs(), 0);
    now += 59s;
    EXPECT_FALSE(watch.Stalled());
    now += 2s; // no answer at all
    EXPECT_TRUE(watch.Stalled());
    // The first total reported counts as traffic, even one equal to the last operation's.
    watch.Bytes(500);
    EXPECT_FALSE(watch.Stalled());
    now += 61s;
    EXPECT_TRUE(watch.Stalled());
}

// A library that reconnects after every close sends a connection's opening each time and
// receives nothing: those small rises are silence until they add up to real traffic.
TEST(StallWatch, SmallRisesOfTheTotalCountOnlyTogether)
{
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    TStallWatch watch(60s, [&] { return now; });
    watch.Start(TStallStart::Now);
    std::int64_t total = 517;
    watch.Bytes(total); // the first total counts
    for (int attempt = 0; attempt < 13; ++attempt) {
        now += 5s;
        watch.Bytes(total += 517);
    }
    EXPECT_TRUE(watch.Stalled());
    // Enough of them together are traffic, and so is one rise of a received block.
    for (int attempt = 0; attempt < 32; ++attempt)
        watch.Bytes(total += 517);
    EXPECT_FALSE(watch.Stalled());
    now += 61s;
    EXPECT_TRUE(watch.Stalled());
    watch.Bytes(total += 8192);
    EXPECT_FALSE(watch.Stalled());
}

TEST(ServiceReportQueue, SendsInOrderWithoutHoldingTheCallerAndDropsWhatADrainLeaves)
{
    std::mutex mutex;
    std::vector<std::int32_t> sent;
    std::atomic<bool> release{false};
    TServiceReportQueue queue([&](const TLogSetup& AEntry, const std::string& AId, TServiceHttpAbort&) {
        EXPECT_EQ(AId, "ID");
        // The first report meets a service that does not answer until released.
        while (AEntry.Stato == 0 && !release.load())
            std::this_thread::sleep_for(5ms);
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(AEntry.Stato);
        return true;
    });
    for (std::int32_t step : {0, 600, 1100, 1700}) {
        TLogSetup entry;
        entry.Stato = step;
        queue.Push(entry, "ID"); // returns although the sender is blocked
    }
    release = true;
    EXPECT_TRUE(OrvoTest::WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return sent.size() == 4;
    }));
    EXPECT_EQ(sent, (std::vector<std::int32_t>{0, 600, 1100, 1700}));
    EXPECT_EQ(queue.Drain(5s), 0u);

    // A service that never answers: the drain gives up, drops the queued rest and aborts the
    // report in progress; the sending thread has ended when it returns.
    std::atomic<int> sending{0};
    TServiceReportQueue silent([&](const TLogSetup&, const std::string&, TServiceHttpAbort& AAbort) {
        ++sending;
        while (!AAbort.Aborted())
            std::this_thread::sleep_for(5ms);
        --sending;
        return false;
    });
    for (int i = 0; i < 3; ++i)
        silent.Push(TLogSetup{}, "ID");
    const auto drainStart = std::chrono::steady_clock::now();
    EXPECT_GE(silent.Drain(50ms), 2u);
    EXPECT_LT(std::chrono::steady_clock::now() - drainStart, 30s);
    EXPECT_EQ(sending.load(), 0);
    silent.Push(TLogSetup{}, "ID"); // after the drain: dropped at once
    EXPECT_EQ(sending.load(), 0);
}

TEST(ConfinedFolder, RemovesTheTemporaryFilesOfAKilledCopyAndNothingElse)
{
    const std::string root = OrvoTest::TestTmp() + "/app/";
    fs::create_directories(root + "bin");
    // A process id that runs no process: the highest possible one.
    const std::string dead = ".part.bin.orvotmp4194304_0";
    OrvoTest::WriteFile(root + "bin/" + dead, "half");
    OrvoTest::WriteFile(root + "bin/part.bin", "whole");
    OrvoTest::WriteFile(root + ".notes.orvotmp", "not ours: no writer id");
    OrvoTest::WriteFile(root + ".x.orvotmp1_2", "pid 1 runs: its writer may still be busy");
    Platform::TConfinedFolder folder(root, false);
    EXPECT_EQ(folder.RemoveAbandonedFiles(), 1u);
    EXPECT_FALSE(fs::exists(root + "bin/" + dead));
    EXPECT_TRUE(fs::exists(root + "bin/part.bin"));
    EXPECT_TRUE(fs::exists(root + ".notes.orvotmp"));
    EXPECT_TRUE(fs::exists(root + ".x.orvotmp1_2"));
}
