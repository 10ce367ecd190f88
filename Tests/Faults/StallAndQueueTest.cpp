// Two guards against a silent peer: the watches that end a transfer receiving nothing (and only
// for time the setup itself ran), and the queue that sends the setup service's reports without
// holding their caller.
#include "Descriptor/ServiceReportQueue.h"
#include "Platform/ConfinedFolder.h"
#include "Transfer/CurlHTTPClient.h"
#include "Transfer/StallWatch.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/HttpServers.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <mutex>

using namespace OrvoStore;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A clock for a watch, and time passing while the setup runs: the watch is looked at every half
// second, as the library asks whether to stop.
struct TTestClock {
    std::chrono::steady_clock::time_point Now = std::chrono::steady_clock::time_point{} + 1h;
    TStallWatch::TClock Clock()
    {
        return [this] { return Now; };
    }
    void Run(TStallWatch& AWatch, std::chrono::milliseconds AFor, std::chrono::milliseconds AEvery = 500ms)
    {
        for (auto passed = 0ms; passed < AFor;) {
            const auto step = std::min<std::chrono::milliseconds>(AEvery, AFor - passed);
            Now += step;
            passed += step;
            AWatch.Stalled();
        }
    }
};

} // namespace

TEST(StallWatch, SilenceCountsOnlyAfterTheFirstTrafficAndEndsAfterTheLimit)
{
    TTestClock clock;
    TStallWatch watch(60s, clock.Clock());
    watch.Start();
    clock.Run(watch, 10min); // local work before any byte: not silence
    EXPECT_FALSE(watch.Stalled());
    watch.Bytes(100);
    clock.Run(watch, 59s);
    EXPECT_FALSE(watch.Stalled());
    watch.Bytes(100); // the same total is no traffic
    clock.Run(watch, 2s);
    EXPECT_TRUE(watch.Stalled());
    EXPECT_EQ(watch.SilentMs(), 61000);
    watch.Activity(); // a file written from received data
    EXPECT_FALSE(watch.Stalled());
    clock.Run(watch, 30s);
    watch.Bytes(100000);
    clock.Run(watch, 45s);
    EXPECT_FALSE(watch.Stalled());
    watch.Start(); // the next operation starts disarmed
    clock.Run(watch, 5min);
    EXPECT_FALSE(watch.Stalled());
}

TEST(StallWatch, AnOperationThatBeginsWithARequestIsSilentFromItsStart)
{
    TTestClock clock;
    TStallWatch watch(60s, clock.Clock());
    watch.Bytes(500);
    clock.Run(watch, 10min);
    // The previous operation's silence is forgotten: the limit counts from this start.
    watch.Start(TStallStart::Now);
    EXPECT_FALSE(watch.Stalled());
    EXPECT_EQ(watch.SilentMs(), 0);
    clock.Run(watch, 59s);
    EXPECT_FALSE(watch.Stalled());
    clock.Run(watch, 2s); // no answer at all
    EXPECT_TRUE(watch.Stalled());
    // The first total reported counts as traffic, even one equal to the last operation's.
    watch.Bytes(500);
    EXPECT_FALSE(watch.Stalled());
    clock.Run(watch, 61s);
    EXPECT_TRUE(watch.Stalled());
}

// A server that keeps sending, but less than the minimum rate over a whole span of the limit,
// holds the setup as long as a silent one: it ends the transfer too, and says it was too slow.
TEST(StallWatch, ATrickleBelowTheMinimumRateIsAStallOfItsOwnKind)
{
    TTestClock clock;
    TStallWatch watch(60s, clock.Clock());
    watch.Start(TStallStart::Now);
    std::int64_t total = 0;
    bool stalled = false, tooSlow = false;
    // Looked at every half second; 1000 bytes a second arrive, each rise a real block.
    for (int tick = 0; tick < 140 && !stalled; ++tick) {
        clock.Now += 500ms;
        if (tick % 4 == 3)
            watch.Bytes(total += 2000);
        stalled = watch.Stalled();
        tooSlow = watch.TooSlow();
    }
    EXPECT_TRUE(stalled);
    EXPECT_TRUE(tooSlow);
    EXPECT_LT(watch.SilentMs(), 60000); // not silent: slow
    // The same rate and more is a transfer.
    watch.Start(TStallStart::Now);
    for (int tick = 0; tick < 36; ++tick) {
        clock.Run(watch, 5s);
        watch.Bytes(total += 5 * MinimumTransferRate + 100);
        EXPECT_FALSE(watch.Stalled()) << tick;
    }
}

// A library that reconnects after every close sends a connection's opening each time and
// receives nothing: those small rises are silence until they add up to real traffic.
TEST(StallWatch, SmallRisesOfTheTotalCountOnlyTogether)
{
    TTestClock clock;
    TStallWatch watch(60s, clock.Clock());
    watch.Start(TStallStart::Now);
    std::int64_t total = 517;
    watch.Bytes(total); // the first total counts
    for (int attempt = 0; attempt < 13; ++attempt) {
        clock.Run(watch, 5s);
        watch.Bytes(total += 517);
    }
    EXPECT_TRUE(watch.Stalled());
    // Enough of them together are traffic, and so is one rise of a received block.
    for (int attempt = 0; attempt < 32; ++attempt)
        watch.Bytes(total += 517);
    EXPECT_FALSE(watch.Stalled());
    clock.Run(watch, 61s);
    EXPECT_TRUE(watch.Stalled());
    watch.Bytes(total += 8192);
    EXPECT_FALSE(watch.Stalled());
}

// Only the time the setup ran counts: a gap between two looks (the system slept, the process
// was stopped) is no silence of the server, and the connection gets the whole limit again.
// A server silent while the setup runs still ends the transfer.
TEST(StallWatch, ATimeTheSetupDidNotRunGivesTheConnectionANewChance)
{
    const struct {
        const char* Name;
        std::chrono::milliseconds Limit, SilentBefore, Away;
    } cases[] = {
        {"stopped for longer than the limit", 60s, 50s, 90s},
        {"a laptop asleep for an hour", 60s, 10s, 1h},
        {"a short limit, stopped twice as long", 4s, 3s, 8s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestClock clock;
        TStallWatch watch(c.Limit, clock.Clock());
        watch.Start(TStallStart::Now);
        watch.Bytes(4096);
        clock.Run(watch, c.SilentBefore);
        clock.Now += c.Away; // nobody looked meanwhile
        EXPECT_FALSE(watch.Stalled());
        EXPECT_EQ(watch.SilentMs(), 0);
        clock.Run(watch, c.Limit - 500ms);
        EXPECT_FALSE(watch.Stalled());
        clock.Run(watch, 1s);
        EXPECT_TRUE(watch.Stalled());
    }
    // Looks at a library's pace (a second apart at most) are no gap, however short the limit
    // and however long the silence they see.
    for (const auto limit : {1000ms, 4000ms, 60000ms}) {
        SCOPED_TRACE(limit.count());
        TTestClock clock;
        TStallWatch watch(limit, clock.Clock());
        watch.Start(TStallStart::Now);
        clock.Run(watch, limit + 1s, 1s);
        EXPECT_TRUE(watch.Stalled());
    }
}

TEST(StallWatch, TheLimitIsAMinuteUnlessTheEnvironmentNamesOneForTests)
{
    const struct {
        const char* Value;
        std::chrono::seconds Limit;
    } cases[] = {{nullptr, 60s}, {"5", 5s}, {"3600", 3600s}, {"0", 60s}, {"3601", 60s}, {"-4", 60s},
                 {"10s", 60s}, {"", 60s}, {" 7", 60s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value ? c.Value : "unset");
        OrvoTest::TScopedEnv env("ORVOSTORE_TRANSFER_STALL_SECONDS",
                                 c.Value ? std::optional<std::string>(c.Value) : std::nullopt);
        EXPECT_EQ(TransferStallLimit(), c.Limit);
        EXPECT_EQ(TStallWatch().Limit(), std::chrono::milliseconds(c.Limit));
    }
}

namespace {

// A GET by the plain HTTP client in a child process (so that the test can stop it), from a server
// that answers only after AServerDelayMs; the child's exit code: 0 for the whole body, 3 for a
// failure. With AStopMs the child is stopped (SIGSTOP) for that long, from its first second on.
int GetInAChild(const std::string& AUrl, int AReadTimeoutMs, int AStopMs)
{
    const pid_t child = fork();
    if (child == 0) {
        int code = 3;
        try {
            TCurlHTTPClient client;
            client.ReadTimeoutMs = AReadTimeoutMs;
            std::string body;
            const auto result = client.Get(AUrl, [&body](const char* AData, std::size_t ASize) {
                body.append(AData, ASize);
                return true;
            });
            code = result.StatusCode == 200 && body == "late answer\n" ? 0 : 2;
        } catch (...) {
        }
        _exit(code);
    }
    if (child < 0)
        return -1;
    if (AStopMs > 0) {
        std::this_thread::sleep_for(1s);
        kill(child, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(AStopMs));
        kill(child, SIGCONT);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The idle time-out of a download counts the time the process ran, as the stall watch does: a
// process stopped while it waited for an answer is not failed by the server's "silence" when it
// runs again, while a server silent for longer than the limit still fails the request.
TEST(CurlIdleTimeOut, TheTimeTheProcessWasStoppedIsNoSilenceOfTheServer)
{
    const std::string www = OrvoTest::TestTmp() + "/www";
    fs::create_directories(www);
    OrvoTest::WriteFile(www + "/late.txt", "late answer\n");
    OrvoTest::TFaultHttpServer server(www);
    server.Start();
    const std::string url = server.BaseUrl() + "/hang/7000/late.txt";
    // Stopped from its first second to its sixth: at most a second and a half of the wait is its own.
    EXPECT_EQ(GetInAChild(url, 3000, 5000), 0);
    EXPECT_EQ(GetInAChild(url, 3000, 0), 3);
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
