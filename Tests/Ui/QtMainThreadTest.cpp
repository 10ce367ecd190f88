// The windowed front end's dispatcher on the Qt event loop: a worker's synchronised call waits
// until the main thread ran it, and the main thread serves such calls while it waits and while a
// modal dialog is open; timers run on the main thread and may stop themselves.
#include "QtTestSupport.h"

#include "Ui/Qt/QtMainThread.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace OrvoStore;
using namespace std::chrono_literals;

namespace {

TEST(QtMainThread, AWorkersSynchronisedCallRunsOnTheMainThreadWhileItWaits)
{
    OrvoTest::TestApplication();
    TQtMainThread main;
    std::atomic<bool> ranOnMain{false}, workerResumed{false}, rethrown{false};
    std::thread worker([&] {
        main.Synchronize([&] { ranOnMain = main.IsMainThread(); });
        workerResumed = true;
        try {
            main.Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            rethrown = true;
        }
        main.Wake(); // the condition changed without a call
    });
    EXPECT_TRUE(main.WaitFor([&] { return rethrown.load(); }, 30s));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(workerResumed);
    EXPECT_FALSE(main.WaitFor([] { return false; }, 50ms)) << "a wait without its condition ends at its time-out";
    std::atomic<bool> refused{false};
    std::thread([&] {
        try {
            main.WaitFor([] { return true; }, 1ms);
        } catch (const std::logic_error&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused) << "only the main thread waits through the dispatcher";
}

TEST(QtMainThread, AModalDialogKeepsServingTheWorkersCalls)
{
    OrvoTest::TestApplication();
    TQtMainThread main;
    QDialog dialog;
    std::atomic<bool> served{false};
    std::thread worker([&] {
        // Made while the dialog runs its own loop; the dialog closes once the call has run.
        main.Synchronize([&] {
            served = true;
            dialog.accept();
        });
    });
    QTimer::singleShot(10s, &dialog, &QDialog::reject); // a safety net: the call never came
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    worker.join();
    EXPECT_TRUE(served);
}

TEST(QtMainThread, TimersRunOnTheMainThreadAndStopFromInsideOrFromAWorker)
{
    OrvoTest::TestApplication();
    TQtMainThread main;
    int ticks = 0;
    TTimerId self = 0;
    self = main.StartTimer(5ms, [&] {
        EXPECT_TRUE(main.IsMainThread());
        if (++ticks == 3)
            main.StopTimer(self);
    });
    EXPECT_TRUE(main.WaitFor([&] { return ticks >= 3; }, 30s));
    main.Sleep(50ms);
    EXPECT_EQ(ticks, 3) << "a timer stopped from its own function does not run again";

    std::atomic<int> other{0};
    TTimerId fromWorker = 0;
    std::thread([&] { fromWorker = main.StartTimer(5ms, [&] { ++other; }); }).join();
    EXPECT_TRUE(main.WaitFor([&] { return other.load() >= 2; }, 30s));
    std::atomic<bool> stopSeen{false};
    std::thread([&] {
        main.StopTimer(fromWorker);
        main.Queue([&] { stopSeen = true; }); // runs after the stop: the calls keep their order
    }).join();
    EXPECT_TRUE(main.WaitFor([&] { return stopSeen.load(); }, 30s));
    const int stoppedAt = other.load();
    main.Sleep(50ms);
    EXPECT_EQ(other.load(), stoppedAt);
}

} // namespace
