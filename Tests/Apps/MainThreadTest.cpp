/*
 * Tests the console main-thread dispatcher. Worker threads hand calls to the thread a
 * TConsoleMainThread belongs to, which is the test's own thread here. Synchronize waits for the
 * call to run, while Queue returns at once. The main thread runs these calls only while it is
 * inside WaitFor, ProcessPendingCalls, Run or Sleep. The tests check that calls run one at a time
 * in the order they were made, that exceptions reach the waiting caller or the error handler, that
 * nested waits keep serving other workers, and that timers fire only on the main thread. Every
 * wait is capped by Bound so that a dispatcher which never serves a call fails instead of hanging.
 */
#include "Ui/Console/ConsoleMainThread.h"
#include "Session/MainThread.h"
#include "Apps/MainThreadCalls.h"
#include "Apps/MainThreadTimer.h"
#include "Apps/ManualResetEvent.h"
#include "Base/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace OrvoStore;
using namespace std::chrono_literals;

namespace {

// Used both as the WaitFor limit and as the interval of the watchdog timers that force Run to
// return -1.
constexpr auto Bound = 20s; // generous limit for every wait; reaching it is a failure

// A worker thread that is always joined, also when an assertion ends the test early.
class TWorker {
public:
    // The thread starts in the constructor, and its body usually captures test locals by
    // reference, so it must end before those locals go out of scope.
    explicit TWorker(std::function<void()> body) : FThread(std::move(body)) {}
    // Destroying a joinable std::thread calls std::terminate, so this join keeps an early ASSERT
    // return from aborting the whole test program.
    ~TWorker() { Join(); }
    void Join()
    {
        // The joinable check makes a second Join do nothing, including the destructor's call after
        // an explicit Join.
        if (FThread.joinable())
            FThread.join();
    }
    std::thread::id Id() const { return FThread.get_id(); }

private:
    std::thread FThread;
};

} // namespace

TEST(MainThread, SynchronisedCallRunsOnTheMainThreadWhileTheWorkerWaits)
{
    TConsoleMainThread mainThread;
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> callFinished{false};
    std::atomic<bool> workerSawFinished{false};
    std::atomic<bool> workerDone{false};

    // The worker blocks in Synchronize until the main thread, waiting in WaitFor below, runs the
    // call.
    TWorker worker([&] {
        EXPECT_FALSE(mainThread.IsMainThread());
        mainThread.Synchronize([&] {
            ranOn = std::this_thread::get_id();
            // Give a worker that did not wait the chance to run ahead before the call ends.
            std::this_thread::sleep_for(50ms);
            callFinished = true;
        });
        // This is read only after Synchronize returns, and the call sets callFinished only after
        // sleeping 50 ms, so it is true only if Synchronize waited for the call to end.
        workerSawFinished = callFinished.load();
        workerDone = true;
        // Setting workerDone is not a call, so without Wake the main thread's WaitFor would see it
        // late or only at Bound.
        mainThread.Wake();
    });
    ASSERT_TRUE(mainThread.WaitFor([&] { return workerDone.load(); }, Bound));
    EXPECT_EQ(ranOn, mainId);
    EXPECT_TRUE(workerSawFinished);
}

TEST(MainThread, SynchronizeOnTheMainThreadRunsAtOnce)
{
    TConsoleMainThread mainThread;
    EXPECT_TRUE(mainThread.IsMainThread());
    int runs = 0;
    // On the main thread, Synchronize runs the call directly, so runs is already 1 on the next
    // line.
    mainThread.Synchronize([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    // With no worker involved, the exception leaves Synchronize unchanged.
    EXPECT_THROW(mainThread.Synchronize([] { throw EAcException("direct", 5); }), EAcException);
}

TEST(MainThread, ExceptionOfASynchronisedCallReachesTheWorker)
{
    TConsoleMainThread mainThread;
    std::atomic<int> code{0};
    std::string message;
    std::atomic<bool> otherError{false};
    std::atomic<bool> done{false};
    TWorker worker([&] {
        try {
            // The exception is rethrown in the worker with its own type, code and message; being
            // caught as anything else sets otherError.
            mainThread.Synchronize([] { throw EAcHTTPException("download failed", -2003); });
        } catch (const EAcHTTPException& e) {
            code = e.ErrorCode();
            message = e.what();
        } catch (...) {
            otherError = true;
        }
        try {
            // A thrown value that is not a std::exception, here an int, also comes back as it was.
            mainThread.Synchronize([] { throw 17; });
        } catch (int value) {
            EXPECT_EQ(value, 17);
        } catch (...) {
            otherError = true;
        }
        done = true;
        mainThread.Wake();
    });
    ASSERT_TRUE(mainThread.WaitFor([&] { return done.load(); }, Bound));
    EXPECT_EQ(code, -2003);
    EXPECT_EQ(message, "download failed");
    EXPECT_FALSE(otherError);
}

TEST(MainThread, CallsRunOneAtATimeInTheOrderTheyWereMade)
{
    TConsoleMainThread mainThread;
    constexpr int CallsPerWorker = 500;
    std::vector<int> seen[2]; // touched only on the main thread
    std::atomic<int> inCall{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> finished{0};
    auto body = [&](int worker) {
        for (int i = 0; i < CallsPerWorker; ++i) {
            auto record = [&, worker, i] {
                // inCall counts the calls running at that moment, so any nonzero value on entry
                // means two calls overlapped.
                if (inCall.fetch_add(1) != 0)
                    overlapped = true;
                seen[worker].push_back(i);
                inCall.fetch_sub(1);
            };
            // Queued and synchronised calls share one order.
            if (i % 3 == 0)
                mainThread.Queue(record);
            else
                mainThread.Synchronize(record);
        }
        // This is queued after the worker's last call, so in the shared order it runs only after
        // all 500 of that worker's calls; finished reaching 2 means both workers are through.
        mainThread.Queue([&] { ++finished; });
    };
    TWorker first([&] { body(0); });
    TWorker second([&] { body(1); });
    // The main thread serves both workers' calls only while it is inside this WaitFor.
    ASSERT_TRUE(mainThread.WaitFor([&] { return finished.load() == 2; }, Bound));
    EXPECT_FALSE(overlapped);
    for (const auto& calls : seen) {
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(CallsPerWorker));
        // Each worker's indices must appear as 0 to 499 in order. For i from 0 to 499, the 167
        // values of i divisible by 3 were queued and the other 333 were synchronised.
        for (int i = 0; i < CallsPerWorker; ++i)
            ASSERT_EQ(calls[i], i);
    }
}

TEST(MainThread, QueueReturnsAtOnceAndTheCallRunsLaterOnTheMainThread)
{
    TConsoleMainThread mainThread;
    TManualResetEvent queued;
    std::thread::id ranOn;
    TWorker worker([&] {
        mainThread.Queue([&] { ranOn = std::this_thread::get_id(); });
        queued.Set();
    });
    // The main thread serves nothing here: a Queue that waited would never signal.
    ASSERT_TRUE(queued.WaitFor(Bound));
    // No call has been served yet, so ranOn still holds the default id.
    EXPECT_EQ(ranOn, std::thread::id());
    // ProcessPendingCalls runs the pending calls on this thread and answers how many it ran. The
    // second call finds nothing left.
    EXPECT_EQ(mainThread.ProcessPendingCalls(), 1u);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(mainThread.ProcessPendingCalls(), 0u);
}

TEST(MainThread, ExceptionOfAQueuedCallIsReportedAndTheLoopGoesOn)
{
    std::vector<std::string> reported;
    // The first argument names the main thread, and the second receives the exceptions of queued
    // calls, which have no waiting caller.
    TConsoleMainThread mainThread(std::this_thread::get_id(), [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    int after = 0;
    mainThread.Queue([] { throw EAcException("queued failure"); });
    mainThread.Queue([&] { ++after; });
    // The throwing call still counts as processed; its error goes to the handler, and the next
    // call runs anyway.
    EXPECT_EQ(mainThread.ProcessPendingCalls(), 2u);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(reported, std::vector<std::string>{"queued failure"});
}

TEST(MainThread, CallsMadeByACallWaitForTheNextRound)
{
    TConsoleMainThread mainThread;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        // The call queues itself again each time it runs.
        mainThread.Queue(again);
    };
    mainThread.Queue(again);
    // A round runs only the calls that were pending when it started, so the call queued from
    // inside waits for the next round, and each round answers 1.
    EXPECT_EQ(mainThread.ProcessPendingCalls(), 1u);
    EXPECT_EQ(mainThread.ProcessPendingCalls(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(MainThread, WaitForAnswersFalseAfterTheTimeOutAndTrueOnceDone)
{
    TConsoleMainThread mainThread;
    const auto start = std::chrono::steady_clock::now();
    // A condition that stays false makes WaitFor return false, and only after the whole timeout
    // has passed.
    EXPECT_FALSE(mainThread.WaitFor([] { return false; }, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    // A condition that is already true answers true even with a zero timeout.
    EXPECT_TRUE(mainThread.WaitFor([] { return true; }, 0ms));

    // A worker that changes the condition without a call wakes the wait with Wake.
    std::atomic<bool> flag{false};
    TWorker worker([&] {
        flag = true;
        mainThread.Wake();
    });
    EXPECT_TRUE(mainThread.WaitFor([&] { return flag.load(); }, Bound));
}

TEST(MainThread, WaitInsideASynchronisedCallKeepsServingOtherWorkers)
{
    // The first worker's call waits on the main thread for a second worker that itself needs
    // synchronised calls to finish: the nested wait must serve them.
    TConsoleMainThread mainThread;
    std::vector<std::string> order;
    std::atomic<bool> secondDone{false};
    std::atomic<bool> firstDone{false};
    // The second worker is created inside the first worker's call and outlives it; reset joins it
    // after the outer wait.
    std::unique_ptr<TWorker> second;
    TWorker first([&] {
        mainThread.Synchronize([&] {
            order.push_back("first begins");
            second = std::make_unique<TWorker>([&] {
                for (int i = 0; i < 3; ++i)
                    mainThread.Synchronize([&, i] { order.push_back("second " + std::to_string(i)); });
                secondDone = true;
                mainThread.Wake();
            });
            // This wait runs on the main thread inside a synchronised call. It must still serve
            // the second worker's Synchronize calls, or secondDone stays false until Bound.
            EXPECT_TRUE(mainThread.WaitFor([&] { return secondDone.load(); }, Bound));
            order.push_back("first ends");
        });
        firstDone = true;
        mainThread.Wake();
    });
    ASSERT_TRUE(mainThread.WaitFor([&] { return firstDone.load(); }, Bound));
    second.reset();
    // The second worker's three entries fall between "first begins" and "first ends", so they ran
    // during the nested wait.
    EXPECT_EQ(order, (std::vector<std::string>{"first begins", "second 0", "second 1", "second 2", "first ends"}));
}

TEST(MainThread, MainThreadOnlyOperationsRefuseOtherThreads)
{
    TConsoleMainThread mainThread;
    std::atomic<int> refused{0};
    TWorker worker([&] {
        try {
            // WaitFor, ProcessPendingCalls and Run each throw std::logic_error off the main
            // thread, so refused must reach 3.
            mainThread.WaitFor([] { return true; }, 0ms);
        } catch (const std::logic_error&) {
            ++refused;
        }
        try {
            mainThread.ProcessPendingCalls();
        } catch (const std::logic_error&) {
            ++refused;
        }
        try {
            mainThread.Run();
        } catch (const std::logic_error&) {
            ++refused;
        }
    });
    worker.Join();
    EXPECT_EQ(refused, 3);
}

TEST(MainThread, RunServesCallsUntilQuitAndAnswersTheExitCode)
{
    TConsoleMainThread mainThread;
    std::atomic<int> served{0};
    TWorker worker([&] {
        for (int i = 0; i < 10; ++i)
            mainThread.Synchronize([&] { ++served; });
        mainThread.Quit(3);
    });
    // The watchdog makes Run return -1 if Quit(3) never arrives, rather than letting the test
    // hang.
    const auto watchdog = mainThread.StartTimer(Bound, [&] { mainThread.Quit(-1); });
    // Run serves the worker's ten synchronised calls and returns the code passed to Quit.
    EXPECT_EQ(mainThread.Run(), 3);
    mainThread.StopTimer(watchdog);
    EXPECT_EQ(served, 10);

    // A Quit made before Run ends it at once; the next Run waits again.
    mainThread.Quit(4);
    EXPECT_EQ(mainThread.Run(), 4);

    // A loop run inside a call ends with the first Quit; the outer loop with the second.
    int inner = 0;
    mainThread.Queue([&] {
        // quitter joins when this call ends, after the inner Run has already returned 7.
        TWorker quitter([&] { mainThread.Quit(7); });
        inner = mainThread.Run();
        // This Quit belongs to the outer Run, the one that ran this call, so that Run returns 8.
        mainThread.Quit(8);
    });
    const auto watchdog2 = mainThread.StartTimer(Bound, [&] { mainThread.Quit(-1); });
    EXPECT_EQ(mainThread.Run(), 8);
    mainThread.StopTimer(watchdog2);
    EXPECT_EQ(inner, 7);
}

TEST(MainThread, TimersFireOnTheMainThreadUntilStopped)
{
    TConsoleMainThread mainThread;
    std::vector<std::thread::id> firedOn;
    // The callback can read timer because events fire only while the main thread serves, and
    // serving starts with Run, after this assignment.
    TTimerId timer = 0;
    timer = mainThread.StartTimer(5ms, [&] {
        firedOn.push_back(std::this_thread::get_id());
        // On the third firing the timer stops itself from inside its own event, and Quit(0) ends
        // Run.
        if (firedOn.size() == 3) {
            mainThread.StopTimer(timer);
            mainThread.Quit(0);
        }
    });
    const auto watchdog = mainThread.StartTimer(Bound, [&] { mainThread.Quit(-1); });
    ASSERT_EQ(mainThread.Run(), 0);
    mainThread.StopTimer(watchdog);
    ASSERT_EQ(firedOn.size(), 3u);
    for (const auto& id : firedOn)
        EXPECT_EQ(id, std::this_thread::get_id());
    mainThread.Sleep(30ms); // a stopped timer stays silent
    EXPECT_EQ(firedOn.size(), 3u);
    // A zero interval is refused with std::invalid_argument.
    EXPECT_THROW(mainThread.StartTimer(0ms, [] {}), std::invalid_argument);
}

TEST(MainThread, ATimerDoesNotFireInsideItselfButOthersDo)
{
    TConsoleMainThread mainThread;
    int outer = 0;
    int inner = 0;
    int innerDuringOuter = 0;
    const auto outerTimer = mainThread.StartTimer(1ms, [&] {
        ++outer;
        const int before = inner;
        // A wait inside a timer's event serves the other timers, never this one again.
        mainThread.WaitFor([&] { return inner >= before + 2; }, Bound);
        innerDuringOuter += inner - before;
    });
    const auto innerTimer = mainThread.StartTimer(1ms, [&] { ++inner; });
    // By the time outer reaches 2, at least one outer event has finished its nested wait.
    ASSERT_TRUE(mainThread.WaitFor([&] { return outer >= 2; }, Bound));
    mainThread.StopTimer(outerTimer);
    mainThread.StopTimer(innerTimer);
    // Each outer event waits for two inner firings, so two outer events should see at least 4 in
    // all.
    EXPECT_GE(innerDuringOuter, 4);
}

TEST(MainThread, TimerSwitchedOnByAWorkerFiresOnTheMainThread)
{
    auto mainThread = std::make_shared<TConsoleMainThread>();
    std::atomic<int> fired{0};
    std::atomic<bool> wrongThread{false};
    TMainThreadTimer timer(10ms, [&] {
        if (!mainThread->IsMainThread())
            wrongThread = true;
        ++fired;
    }, mainThread);
    EXPECT_FALSE(timer.Enabled());
    // The timer is switched on from a worker thread, yet wrongThread shows that every event still
    // ran on the main thread.
    TWorker([&] { timer.SetEnabled(true); }).Join();
    ASSERT_TRUE(mainThread->WaitFor([&] { return fired.load() >= 2; }, Bound));
    EXPECT_FALSE(wrongThread);

    TWorker([&] { timer.SetEnabled(false); }).Join();
    const int afterOff = fired.load();
    // Sleep keeps the main thread serving, so a timer still running would fire during these 50 ms.
    mainThread->Sleep(50ms);
    EXPECT_EQ(fired.load(), afterOff);

    // An interval of zero keeps an enabled timer silent.
    timer.SetInterval(0ms);
    timer.SetEnabled(true);
    mainThread->Sleep(30ms);
    EXPECT_EQ(fired.load(), afterOff);
    // Giving the timer, which is still enabled, a nonzero interval is enough to make it fire
    // again.
    timer.SetInterval(5ms);
    EXPECT_TRUE(mainThread->WaitFor([&] { return fired.load() > afterOff; }, Bound));
}

TEST(MainThread, ClosedQueueFailsWaitingAndNewSynchronisedCalls)
{
    // The call queue is used on its own here, with no dispatcher serving it.
    TMainThreadCalls calls(nullptr);
    std::atomic<int> failures{0};
    std::atomic<bool> ran{false};
    TWorker worker([&] {
        try {
            calls.Synchronize([&] { ran = true; });
        } catch (const EAcException&) {
            ++failures;
        }
        try {
            calls.Synchronize([&] { ran = true; });
        } catch (const EAcException&) {
            ++failures;
        }
    });
    // Bounded wait for the worker's call to arrive.
    const auto deadline = std::chrono::steady_clock::now() + Bound;
    // Spin until the worker's first Synchronize has put its call in the queue.
    while (!calls.HasPending() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(calls.HasPending());
    // Close fails the waiting call with EAcException without running it. The worker's second
    // Synchronize, made after the queue is closed, fails the same way, so ran stays false.
    calls.Close();
    worker.Join();
    EXPECT_EQ(failures, 2);
    EXPECT_FALSE(ran);
}

TEST(MainThread, DefaultDispatcherBelongsToTheProgramsMainThread)
{
    // gtest runs the tests on the thread that started the program.
    auto current = CurrentMainThread();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->IsMainThread());
    std::atomic<bool> onWorker{true};
    // On a worker thread, the default dispatcher answers that this is not the main thread.
    TWorker([&] { onWorker = CurrentMainThread()->IsMainThread(); }).Join();
    EXPECT_FALSE(onWorker);

    auto own = std::make_shared<TConsoleMainThread>();
    // SetMainThread replaces the dispatcher that CurrentMainThread answers. Passing nullptr brings
    // back a default that still belongs to the program's main thread.
    SetMainThread(own);
    EXPECT_EQ(CurrentMainThread(), own);
    SetMainThread(nullptr);
    EXPECT_NE(CurrentMainThread(), own);
    EXPECT_TRUE(CurrentMainThread()->IsMainThread());
}
