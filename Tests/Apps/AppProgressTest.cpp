// Percentage, amounts, speed and remaining time of an application job, with a clock and a
// transfer view the test controls.
#include "AppTestSupport.h"

#include "Utils/Formatting.h"

#include <gtest/gtest.h>
#include <map>

using namespace OrvoStore;
using namespace OrvoTest;

namespace {

// A job whose engine view (transfer running, progress by bytes, file sizes) and tick are set by
// the test, so the computations can be followed step by step.
class TClockedApp : public TApp {
public:
    TClockedApp()
        : TApp(nullptr, {}, JobApp("http://127.0.0.1:1/svn/calc"), TSyncOp::sncopInstall, nullptr, TakeJobContext())
    {
    }
    bool Downloading = true;
    bool ByBytes = true;
    std::uint32_t Tick = 1000;
    std::map<std::string, std::int64_t> Sizes;

protected:
    bool EngineDownLoadSvn() const override { return Downloading; }
    bool EnginePercByBytes() const override { return ByBytes; }
    std::int64_t EngineFileSizeByName(const std::string& APath) const override
    {
        const auto it = Sizes.find(APath);
        return it == Sizes.end() ? 0 : it->second;
    }
    std::uint32_t TickNow() const override { return Tick; }
};

constexpr std::int64_t MB = 1048576;

class AppProgressTest : public AppJobFixture {};

} // namespace

TEST_F(AppProgressTest, PercentageOfThePhase)
{
    TClockedApp app;
    app.EnginePhase(0, "", false, false);
    app.EngineSetProgressPerc(500);
    EXPECT_EQ(app.ProgressPerc(), 0) << "no total gives 0";
    app.EnginePhase(1000, "", false, false);
    app.EngineSetProgressPerc(999);
    EXPECT_EQ(app.ProgressPerc(), 99) << "truncated toward zero";
    app.EngineSetProgressPerc(5000);
    EXPECT_EQ(app.ProgressPerc(), 100) << "capped";
}

TEST_F(AppProgressTest, BytesAndCompletedFilesMakeTheAmountDone)
{
    TClockedApp app;
    app.Sizes = {{"/wc/a.bin", 1000}, {"/wc/dir", 0}};
    app.EnginePhase(4000, "Download in corso...", true, false);
    EXPECT_EQ(app.StateInfo(), "Download in corso...");
    EXPECT_EQ(app.FilesCheckoutSize(), 4000);
    EXPECT_EQ(app.FilesUpdateSize(), 0);
    EXPECT_EQ(app.DimensioneDwn(), 4000);

    app.EngineBytes(600); // the first count after a phase counts from 0
    EXPECT_EQ(app.DwnBytes(), 600);
    EXPECT_EQ(app.ProgressPerc(), 15);
    TProgressInfo file;
    file.Path = "/wc/a.bin";
    app.EngineProgress(file);
    EXPECT_EQ(app.DwnFilesSize(), 1000);
    EXPECT_EQ(app.DwnBytes(), 1000);
    EXPECT_EQ(app.ProgressPerc(), 25);
    app.EngineBytes(1100); // 500 bytes of the next file
    EXPECT_EQ(app.DwnBytes(), 1500);
    TProgressInfo unknown;
    unknown.Path = "/wc/dir";
    app.EngineProgress(unknown);
    EXPECT_EQ(app.DwnFilesSize(), 1000) << "a size the engine does not know leaves the sum";

    // Outside a transfer the amounts read 0.
    app.Downloading = false;
    EXPECT_EQ(app.DwnBytes(), 0);
    EXPECT_EQ(app.DimensioneDwn(), 0);
    EXPECT_EQ(app.StateDetail(), "");
}

TEST_F(AppProgressTest, ProgressCountedBySteps)
{
    TClockedApp app;
    app.ByBytes = false;
    app.EnginePhase(8, "Installazione in corso file di programma...", false, false);
    for (int i = 0; i < 2; ++i)
        app.EngineProgress(TProgressInfo{});
    EXPECT_EQ(app.nStep(), 2);
    EXPECT_EQ(app.ProgressPerc(), 25);
    EXPECT_EQ(app.DwnBytesDone(), 2) << "steps count as the amount while the engine transfers";
}

TEST_F(AppProgressTest, RemainingTimeFromThePercentage)
{
    TClockedApp app;
    app.Tick = 5000;
    app.EnginePhase(1000, "", true, false);
    app.EngineBytes(0);
    app.Tick = 65000; // 60 s for the first 10 %
    app.EngineBytes(100);
    EXPECT_EQ(app.ProgressPerc(), 10);
    EXPECT_EQ(app.TimePrgValue(), 60 * 90);
    EXPECT_EQ(app.TempoRimanentePrg(), FormatDuration(5400));
    app.Tick = 75000; // 10 s for the next 10 %
    app.EngineBytes(200);
    EXPECT_EQ(app.TimePrgValue(), 10 * 80);
}

TEST_F(AppProgressTest, SpeedWindowAndRemainingDownloadTime)
{
    TClockedApp app;
    const std::int64_t total = 2200000;
    app.EnginePhase(total, "", true, false);

    app.EngineBytes(100000);
    app.OnSpeedTimer(); // the first sample only records the count
    EXPECT_EQ(app.TimeDwnBytesSec(), 200000);
    EXPECT_EQ(app.TimeDwnValue(), 0);
    EXPECT_EQ(app.ValueAvg(), 1);
    EXPECT_EQ(app.TempoRimanenteDwn(), "");

    app.EngineBytes(200000);
    app.OnSpeedTimer(); // window of one sample full: 100000 bytes in 0.5 s
    EXPECT_EQ(app.TimeDwnBytesSec(), 200000);
    EXPECT_EQ(app.TimeDwnValue(), (total - 200000) / 200000);
    EXPECT_EQ(app.StateDetail(), FormatKB(200000) + "/s - " + FormatMB(200000) + " di " + FormatMB(total) + ", " +
                                     FormatDuration(10) + " rimanenti");

    // Slower than 10 kB/s: no remaining time in the detail.
    app.EngineBytes(202000);
    app.OnSpeedTimer();
    EXPECT_EQ(app.TimeDwnBytesSec(), 4000);
    EXPECT_EQ(app.StateDetail(), FormatKB(4000) + "/s - " + FormatMB(202000) + " di " + FormatMB(total));

    // Not transferring: the statistics go to zero.
    app.Downloading = false;
    app.OnSpeedTimer();
    EXPECT_EQ(app.TimeDwnBytesSec(), 0);
    EXPECT_EQ(app.ValueAvg(), 0);
}

TEST_F(AppProgressTest, WindowGrowsWithTheRemainingAmount)
{
    TClockedApp app;
    const std::int64_t total = 70 * MB;
    app.EnginePhase(total, "", true, false);
    app.EngineBytes(MB);
    app.OnSpeedTimer();
    EXPECT_EQ(app.ValueAvg(), 10); // 69 MB left: 10 samples
    std::int64_t bytes = MB;
    for (int i = 0; i < 9; ++i) {
        bytes += MB;
        app.EngineBytes(bytes);
        app.OnSpeedTimer();
        EXPECT_EQ(app.TimeDwnValue(), 0) << "no estimate before the window fills, sample " << i;
    }
    bytes += MB;
    app.EngineBytes(bytes);
    app.OnSpeedTimer(); // window full: 10 MB in 5 s
    const std::int64_t rest = total - bytes;
    EXPECT_EQ(app.TimeDwnValue(), rest / (10 * MB / 5));

    // A completed large file leaves 14 MB: the window changes and the estimate comes from the
    // last sample's speed (1 MB in 0.5 s).
    app.Sizes["/wc/big"] = 55 * MB;
    TProgressInfo big;
    big.Path = "/wc/big";
    app.EngineProgress(big);
    app.EngineBytes(12 * MB);
    app.OnSpeedTimer();
    EXPECT_EQ(app.ValueAvg(), 2);
    EXPECT_EQ(app.TimeDwnBytesSec(), 2 * MB);
    EXPECT_EQ(app.TimeDwnValue(), 7);
}

TEST_F(AppProgressTest, ExpectedSizeBelowTheAmountShowsSpeedAndPercentageTime)
{
    TClockedApp app;
    app.Tick = 1000;
    app.EnginePhase(0, "", true, false); // the expected size is unknown
    app.EngineBytes(5000);
    app.OnSpeedTimer();
    EXPECT_EQ(app.StateDetail(), FormatKB(10000) + "/s");
}
