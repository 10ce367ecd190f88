/*
 * Exercises the worker-thread wrapper TAcThread, its holder TAuxThread and the reference-counted
 * base TAcInterfacedObject. Each thread test hands the fixture's TConsoleMainThread to the thread
 * object. The job then runs on a worker, and the notification method it reaches through
 * DoSynchronize is checked to run on the main thread. The main thread waits through WaitFor and
 * Sleep on that object rather than blocking outright, so the worker's synchronised calls can be
 * served while it waits. Manual-reset events fix the order between the two threads for pause, stop
 * and restart.
 */
#include "Apps/AcInterfacedObject.h"
#include "Apps/AcThread.h"
#include "Apps/AuxThread.h"
#include "Ui/Console/ConsoleMainThread.h"
#include "Apps/ManualResetEvent.h"
#include "Platform/ThreadName.h"
#include "Base/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace OrvoStore;
using namespace std::chrono_literals;

namespace {

// Twenty seconds held as a milliseconds duration (20000 ms); a wait that runs this long returns
// false and the ASSERT that checks it fails.
constexpr auto Bound = std::chrono::milliseconds(20s); // reaching it is a failure

class AcThreadTest : public ::testing::Test {
protected:
    // Each test gets a fresh main-thread object; as a fixture member it is destroyed only after
    // every thread object declared in the test body.
    std::shared_ptr<TConsoleMainThread> FMain = std::make_shared<TConsoleMainThread>();

    // Waits on the main-thread object instead of spinning, returning true as soon as done holds
    // and false when Bound runs out.
    bool WaitUntil(const std::function<bool()>& done) { return FMain->WaitFor(done, Bound); }
};

} // namespace

TEST_F(AcThreadTest, RunsTheJobOnceOnItsOwnThreadAndNotifiesAtTheEnd)
{
    std::vector<std::string> events; // written on the main thread only (notifications)
    std::thread::id jobThread;
    std::string jobThreadName;
    std::atomic<int> jobRuns{0};
    // Held by pointer so both lambdas can capture it by reference before it is assigned; they only
    // use it once Run has started the job.
    std::unique_ptr<TAcThread> thread;
    TManualResetEvent mayFinish;

    thread = std::make_unique<TAcThread>(
        [&] {
            ++jobRuns;
            jobThread = std::this_thread::get_id();
            jobThreadName = Platform::CurrentThreadName();
            // Two synchronised calls from the job, each giving one "running/alive" entry, which is
            // why the test waits for exactly two events before letting the job end.
            thread->DoSynchronize();
            thread->DoSynchronize();
            // Keeps the job alive until the test has checked Alive and Finished in the middle of
            // the run.
            mayFinish.Wait();
        },
        [&] {
            EXPECT_TRUE(FMain->IsMainThread());
            // Records the state as seen inside each notification; the last entry must read
            // "finished/ended", so both flags have changed before the final notification is sent.
            events.push_back(std::string(thread->Finished() ? "finished" : "running") +
                             (thread->Alive() ? "/alive" : "/ended"));
        },
        FMain);

    // Created suspended: nothing runs yet.
    EXPECT_FALSE(thread->Finished());
    EXPECT_TRUE(thread->Alive());
    EXPECT_FALSE(thread->Paused());
    // Time enough for a started thread to run the job; jobRuns still at 0 shows it did not.
    FMain->Sleep(20ms);
    EXPECT_EQ(jobRuns, 0);

    thread->Run();
    // Two events mean both DoSynchronize calls were served; the job is now parked in
    // mayFinish.Wait.
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 2; }));
    EXPECT_TRUE(thread->Alive());
    EXPECT_FALSE(thread->Finished());
    mayFinish.Set();
    // The third event is the final notification, sent after the job has returned.
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 3; }));
    // Called after the end, before the job's plain variables are read below.
    thread->Stop();

    EXPECT_EQ(jobRuns, 1);
    EXPECT_NE(jobThread, std::this_thread::get_id());
    // Without a subclass the worker carries the base class name.
    EXPECT_EQ(jobThreadName, "TAcThread");
    EXPECT_EQ(events, (std::vector<std::string>{"running/alive", "running/alive", "finished/ended"}));
    EXPECT_TRUE(thread->Finished());
    EXPECT_FALSE(thread->Alive());
    EXPECT_EQ(thread->FatalException(), nullptr);

    // A second Run does not start the job again.
    thread->Run();
    // Time enough for a restarted job to show up in jobRuns or events.
    FMain->Sleep(20ms);
    EXPECT_EQ(jobRuns, 1);
    EXPECT_EQ(events.size(), 3u);
}

namespace {

// A thread class of its own: debuggers see its class name.
class TNamedWorker : public TAcThread {
public:
    using TAcThread::TAcThread;
    // Stops the worker before the base part of the object is destroyed.
    ~TNamedWorker() override { Stop(); }
};

} // namespace

TEST_F(AcThreadTest, ThreadIsNamedAfterItsClass)
{
    std::string name;
    // No notification method; nullptr is accepted in its place.
    TNamedWorker worker([&] { name = Platform::CurrentThreadName(); }, nullptr, FMain);
    worker.Run();
    // Stop waits for the job to end, so name has been written before it is compared.
    worker.Stop();
    EXPECT_EQ(name, "TNamedWorker");
}

TEST_F(AcThreadTest, StopOnTheMainThreadServesTheWorkersCallsUntilTheEnd)
{
    // The worker keeps making synchronised calls while the main thread waits in Stop, without
    // any other loop running: a wait that did not serve them would never end.
    std::atomic<int> notifications{0};
    std::atomic<int> steps{0};
    std::unique_ptr<TAcThread> thread;
    thread = std::make_unique<TAcThread>(
        [&] {
            // checkPauseAndStop returns true until a stop is requested; each pass makes one
            // synchronised call.
            while (thread->checkPauseAndStop()) {
                ++steps;
                thread->DoSynchronize();
            }
        },
        [&] { ++notifications; }, FMain);
    thread->Run();
    // Three notifications prove the loop is running before the stop is requested.
    ASSERT_TRUE(WaitUntil([&] { return notifications.load() >= 3; }));
    thread->Stop();
    EXPECT_TRUE(thread->Finished());
    EXPECT_FALSE(thread->Alive());
    // Every step notified once, plus the final notification.
    EXPECT_EQ(notifications.load(), steps.load() + 1);
}

TEST_F(AcThreadTest, FinalNotificationComesAlsoWhenTheJobThrows)
{
    TAuxThread holder(FMain);
    std::vector<bool> aliveInNotification;
    std::atomic<bool> failed{false};
    // Throws EAcException with code 7; the holder must still deliver its final notification.
    holder.Run([] { throw EAcException("job failed", 7); },
               [&] {
                   // The single false expected here shows that only the final notification runs
                   // and that the thread already counts as ended inside it.
                   aliveInNotification.push_back(holder.ThreadAlive());
                   failed = true;
               });
    ASSERT_TRUE(WaitUntil([&] { return failed.load(); }));
    EXPECT_EQ(aliveInNotification, std::vector<bool>{false});
    EXPECT_FALSE(holder.ThreadAlive());
}

TEST_F(AcThreadTest, EscapedExceptionIsKeptInTheThreadObject)
{
    // Throws a standard exception and has no notification method.
    TAcThread thread([] { throw std::runtime_error("lost"); }, nullptr, FMain);
    thread.Run();
    // Stop waits for the end, after which the exception that escaped the job is held as an
    // exception_ptr.
    thread.Stop();
    ASSERT_NE(thread.FatalException(), nullptr);
    try {
        // Rethrown to check both type and message; an exception of another type would escape the
        // catch and fail the test.
        std::rethrow_exception(thread.FatalException());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "lost");
    }
    EXPECT_TRUE(thread.Finished());
}

TEST_F(AcThreadTest, PausedJobWaitsInCheckPauseAndStopUntilRunOrStop)
{
    TManualResetEvent step;       // the test lets the job take one check
    TManualResetEvent checked;    // the job has answered a check
    std::vector<bool> answers;    // written by the worker, read after `checked`
    std::mutex answersMutex;
    std::unique_ptr<TAcThread> thread;
    thread = std::make_unique<TAcThread>(
        [&] {
            // Two checks: the first is answered while paused and then resumed (true), the second
            // while paused and then stopped (false).
            for (int i = 0; i < 2; ++i) {
                step.Wait();
                // Reset straight after the wait, so each Set lets exactly one check through.
                step.Reset();
                const bool carryOn = thread->checkPauseAndStop();
                {
                    std::lock_guard lock(answersMutex);
                    answers.push_back(carryOn);
                }
                checked.Set();
            }
        },
        nullptr, FMain);
    thread->Run();

    // Paused before the job reaches its check, so that check blocks.
    thread->Pause();
    EXPECT_TRUE(thread->Paused());
    step.Set();
    // Fifty milliseconds without an answer shows the check is held.
    EXPECT_FALSE(checked.WaitFor(50ms)); // held by the pause
    thread->Run();                       // clears the pause
    EXPECT_FALSE(thread->Paused());
    ASSERT_TRUE(checked.WaitFor(Bound));
    checked.Reset();

    // A stop releases a paused job and the check answers false.
    thread->SetPaused(true);
    step.Set();
    EXPECT_FALSE(checked.WaitFor(50ms));
    thread->Stop();
    // Stop returned only after the job had answered, so checked is already set.
    EXPECT_TRUE(checked.IsSet());
    // Stop also clears the pause flag.
    EXPECT_FALSE(thread->Paused());
    // Pairs with the worker's lock; the job has ended by now.
    std::lock_guard lock(answersMutex);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST_F(AcThreadTest, RunClearsAStopRequest)
{
    TManualResetEvent step;
    TManualResetEvent answered;
    std::atomic<int> answer{-1};
    std::unique_ptr<TAcThread> thread;
    thread = std::make_unique<TAcThread>(
        [&] {
            step.Wait();
            // 1 means the check let the job carry on, so the earlier stop request did not survive
            // Run.
            answer = thread->checkPauseAndStop() ? 1 : 0;
            answered.Set();
        },
        nullptr, FMain);
    // Before the start: a stop request without a thread to wait for returns at once...
    thread->Stop();
    // ...and Run clears it.
    thread->Run();
    step.Set();
    ASSERT_TRUE(answered.WaitFor(Bound));
    thread->Stop();
    EXPECT_EQ(answer, 1);
}

TEST_F(AcThreadTest, ThreadNeverStartedIsDestroyedWithoutRunningTheJob)
{
    std::atomic<bool> ran{false};
    {
        // Never run: destroying it must neither start the job nor send the final notification.
        TAcThread thread([&] { ran = true; }, [&] { ran = true; }, FMain);
    }
    EXPECT_FALSE(ran);
}

TEST_F(AcThreadTest, DoSynchronizeOnTheMainThreadRunsAtOnce)
{
    int runs = 0;
    // No job; the object is used only for its notification method.
    TAcThread thread(nullptr, [&] { ++runs; }, FMain);
    // Called on the main thread, the notification runs inline, so runs is 1 straight after.
    thread.DoSynchronize();
    EXPECT_EQ(runs, 1);
    TAcThread silent(nullptr, nullptr, FMain);
    silent.DoSynchronize(); // nothing assigned: nothing happens
}

TEST_F(AcThreadTest, HolderRunReplacesAFinishedThreadWithTheNewMethods)
{
    TAuxThread holder(FMain);
    std::vector<std::string> seen;
    std::atomic<int> ended{0};
    // One synchronised call and then the final notification, so each Run adds two entries to seen.
    holder.Run([&] { holder.DoSynchronize(); }, [&] {
        seen.push_back("first");
        // Only the final notification sees the thread as ended, so ended counts finished runs.
        if (!holder.ThreadAlive())
            ++ended;
    });
    ASSERT_TRUE(WaitUntil([&] { return ended.load() == 1; }));
    // The first thread has finished, so this Run replaces it with a new thread built from the new
    // job and notification.
    holder.Run([&] { holder.DoSynchronize(); }, [&] {
        seen.push_back("second");
        if (!holder.ThreadAlive())
            ++ended;
    });
    ASSERT_TRUE(WaitUntil([&] { return ended.load() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "first", "second", "second"}));
}

TEST_F(AcThreadTest, HolderRunOnARunningThreadOnlyResignalsIt)
{
    TAuxThread holder(FMain);
    TManualResetEvent release;
    std::atomic<int> firstRuns{0};
    std::atomic<bool> secondUsed{false};
    std::atomic<int> finals{0};
    holder.Run(
        [&] {
            ++firstRuns;
            release.Wait();
        },
        [&] { ++finals; });
    holder.Pause();
    EXPECT_TRUE(holder.Paused());
    // On a live thread Run only clears the pause; the new methods are never used.
    holder.Run([&] { secondUsed = true; }, [&] { secondUsed = true; });
    EXPECT_FALSE(holder.Paused());
    EXPECT_TRUE(holder.ThreadAlive());
    release.Set();
    ASSERT_TRUE(WaitUntil([&] { return finals.load() == 1; }));
    holder.Stop();
    EXPECT_EQ(firstRuns, 1);
    EXPECT_FALSE(secondUsed);
}

TEST_F(AcThreadTest, FreeingTheHolderWaitsForTheJobAndItsFinalNotification)
{
    TManualResetEvent started;
    std::atomic<bool> jobReturned{false};
    std::atomic<int> notifications{0};
    auto holder = std::make_unique<TAuxThread>(FMain);
    TAuxThread* const running = holder.get(); // unique_ptr::reset empties the pointer before freeing
    holder->Run(
        [&] {
            started.Set();
            // The job notifies while the main thread is already waiting in the destructor.
            for (int i = 0; i < 5; ++i) {
                std::this_thread::sleep_for(2ms);
                running->DoSynchronize();
            }
            jobReturned = true;
        },
        [&] { ++notifications; });
    ASSERT_TRUE(started.WaitFor(Bound));
    // The destructor waits for the job's five calls and the final notification while serving them.
    holder.reset();
    EXPECT_TRUE(jobReturned);
    // Five DoSynchronize calls plus the final notification.
    EXPECT_EQ(notifications, 6);
}

TEST_F(AcThreadTest, EmptyHolderRefusesWithClearMessages)
{
    TAuxThread holder(FMain);
    EXPECT_FALSE(holder.ThreadAlive());
    // Four calls fail with "not running" and checkPauseAndStop with "not created"; each text is
    // compared exactly.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"Thread is not running", [&] { holder.Stop(); }},
        {"Thread is not running", [&] { holder.Pause(); }},
        {"Thread is not running", [&] { holder.DoSynchronize(); }},
        {"Thread is not running", [&] { (void)holder.Paused(); }},
        {"Thread is not created", [&] { (void)holder.checkPauseAndStop(); }},
    };
    for (const auto& [message, call] : calls) {
        try {
            call();
            // Reached only when the call returned normally.
            ADD_FAILURE() << "no exception, expected " << message;
        } catch (const EAcException& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(AcThreadTest, StopFromAnotherThreadWaitsWhileTheMainThreadServes)
{
    TAuxThread holder(FMain);
    std::atomic<int> notifications{0};
    std::atomic<bool> stopped{false};
    holder.Run(
        [&] {
            while (holder.checkPauseAndStop())
                holder.DoSynchronize();
        },
        [&] { ++notifications; });
    ASSERT_TRUE(WaitUntil([&] { return notifications.load() >= 1; }));
    // Stop from a thread other than the main one waits for the worker, while the main thread keeps
    // serving its notifications inside WaitUntil.
    std::thread stopper([&] {
        holder.Stop();
        stopped = true;
        // Wakes the main thread's wait so it rechecks stopped at once.
        FMain->Wake();
    });
    const bool ok = WaitUntil([&] { return stopped.load(); });
    // Joined before the ASSERT, so a failure cannot leave a joinable std::thread to be destroyed,
    // which would call std::terminate.
    stopper.join();
    ASSERT_TRUE(ok);
    EXPECT_FALSE(holder.ThreadAlive());
}

namespace {

// Interface that TCounted implements, used to see QueryInterface succeed.
struct IProbe {
    virtual ~IProbe() = default;
    virtual int Probe() = 0;
};
// Interface that TCounted does not implement, so QueryInterface must refuse it.
struct INotImplemented {
    virtual ~INotImplemented() = default;
};

class TCounted : public TAcInterfacedObject, public IProbe {
public:
    // autoRelease goes to the base; the destructor sets destroyed so the tests can see when the
    // object is freed.
    TCounted(bool autoRelease, bool& destroyed) : TAcInterfacedObject(autoRelease), FDestroyed(destroyed) {}
    ~TCounted() override { FDestroyed = true; }
    int Probe() override { return 42; }

private:
    bool& FDestroyed;
};

} // namespace

TEST(AcInterfacedObject, AutoReleaseDecidesWhetherTheLastReleaseDestroys)
{
    bool destroyed = false;
    auto kept = std::make_unique<TCounted>(false, destroyed);
    // A new object starts at zero; _AddRef and _Release return the count after the change.
    EXPECT_EQ(kept->RefCount(), 0);
    EXPECT_EQ(kept->_AddRef(), 1);
    EXPECT_EQ(kept->_AddRef(), 2);
    EXPECT_EQ(kept->_Release(), 1);
    // Without auto release, reaching zero does not free the object; the unique_ptr still owns it
    // and frees it on reset.
    EXPECT_EQ(kept->_Release(), 0);
    EXPECT_FALSE(destroyed);
    kept.reset();
    EXPECT_TRUE(destroyed);

    destroyed = false;
    // Raw new: with auto release the last _Release frees the object, so no delete follows.
    auto* released = new TCounted(true, destroyed);
    EXPECT_TRUE(released->AutoRelease());
    released->_AddRef();
    released->_AddRef();
    released->_Release();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(released->_Release(), 0);
    EXPECT_TRUE(destroyed);

    destroyed = false;
    auto* switched = new TCounted(true, destroyed);
    // Switched off after construction, the object also survives a count of zero and is deleted by
    // hand.
    switched->SetAutoRelease(false);
    switched->_AddRef();
    switched->_Release();
    EXPECT_FALSE(destroyed);
    delete switched;
}

TEST(AcInterfacedObject, QueryInterfaceAnswersImplementedInterfacesWithAReference)
{
    bool destroyed = false;
    // On the stack with auto release off, so the reference QueryInterface adds never frees it.
    TCounted object(false, destroyed);
    IProbe* probe = nullptr;
    // 0 means success, and the interface comes back with one reference added.
    EXPECT_EQ(object.QueryInterface(probe), 0);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Probe(), 42);
    EXPECT_EQ(object.RefCount(), 1);
    // Starts out non-null so the test can see QueryInterface clear it on refusal.
    INotImplemented* other = reinterpret_cast<INotImplemented*>(&object);
    EXPECT_EQ(object.QueryInterface(other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // A refusal adds no reference.
    EXPECT_EQ(object.RefCount(), 1);
}

TEST(AcInterfacedObject, CountIsExactUnderConcurrentUse)
{
    bool destroyed = false;
    TCounted object(false, destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each iteration leaves one net reference: 4 threads × 10000 iterations = 40000.
            for (int i = 0; i < 10000; ++i) {
                object._AddRef();
                object._Release();
                object._AddRef();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(object.RefCount(), 40000);
}
