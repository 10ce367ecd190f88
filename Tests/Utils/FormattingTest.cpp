/*
 * Checks the text and number formatting helpers under the C locale, which the fixture's
 * TScopedLocale member sets for each test. Durations are written in Italian from their two largest
 * non-zero units. MB and KB conversions round to two decimals, half away from zero. The tests also
 * cover the size texts, the minute text, and the copy step chosen from a byte count.
 */
#include "Utils/Formatting.h"

#include "Utils/LocaleFormat.h"

#include "Fixtures/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace OrvoStore;

namespace {

// Numbers and dates in the C locale's format ("." and "/").
class FormattingTest : public ::testing::Test {
protected:
    OrvoTest::TScopedLocale FLocale{"C"};
};

} // namespace

// Lower units are dropped, not rounded: 119 s gives "1 min." and 3725 s (1 h, 2 min, 5 s) gives "1
// ora 2 min.". A month is 2678400 s (31 days) and a year 31536000 s (365 days), so 31622400 s is
// one year and one day.
TEST_F(FormattingTest, DurationsUseTheFirstTwoNonZeroUnits)
{
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0 sec."},
        {59, "59 sec."},
        {60, "1 min."},
        {61, "1 min."},
        {119, "1 min."},
        {150, "2 min."},
        {3600, "1 ora"},
        {3725, "1 ora 2 min."},
        {7260, "2 ore 1 min."},
        {86400, "1 giorno"},
        {90000, "1 giorno 1 ora"},
        {2 * 86400 + 5 * 60, "2 giorni 5 min."},
        {2678400, "1 mese"},
        {2 * 2678400 + 3 * 86400, "2 mesi 3 giorni"},
        {31536000, "1 anno"},
        {31622400, "1 anno 1 giorno"},
        {2 * 31536000 + 3600 + 60, "2 anni 1 ora"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

TEST_F(FormattingTest, SizesRoundHalfAwayFromZero)
{
    EXPECT_EQ(BytesToMB(1048576), 1.0);
    EXPECT_EQ(BytesToMB(1572864), 1.5);
    EXPECT_EQ(BytesToMB(5242), 0.0);   // 0.004999...
    EXPECT_EQ(BytesToMB(5243), 0.01);  // 0.0050001...
    EXPECT_EQ(BytesToKB(1536), 1.5);
    EXPECT_EQ(BytesToKB(5), 0.0);      // 0.0048828125
    EXPECT_EQ(BytesToKB(-1536), -1.5);
    EXPECT_EQ(MBToBytes(1.5), 1572864);
    EXPECT_EQ(MBToBytes(0.0000005), 1); // 0.524288 bytes
    EXPECT_EQ(MBToBytes(-1), -1048576);

    // FormatMB keeps one decimal with the same rounding, so 1.25 MB shows as "1.3 MB". FormatKB
    // keeps none, so 1536 bytes (1.5 kB) shows as "2 kB" and 1000 bytes (about 0.98 kB) as "1 kB".
    EXPECT_EQ(FormatMB(0), "0.0 MB");
    EXPECT_EQ(FormatMB(1310720), "1.3 MB"); // 1.25 MB
    EXPECT_EQ(FormatMB(123456789), "117.7 MB");
    EXPECT_EQ(FormatKB(1536), "2 kB");
    EXPECT_EQ(FormatKB(1000), "1 kB");
    EXPECT_EQ(FormatSize(false, 1048576), "1.0 MB");
    EXPECT_EQ(FormatSize(true, 1048576), "1.0 MB (1048576 byte)");
    // Minutes show with two decimals and an apostrophe: 100 / 60 = 1.666... gives "1.67'".
    EXPECT_EQ(FormatMinutes(90), "1.50'");
    EXPECT_EQ(FormatMinutes(0), "0.00'");
    EXPECT_EQ(FormatMinutes(100), "1.67'");
}

TEST_F(FormattingTest, StepGrowsWithTheSize)
{
    const std::int64_t MB = 1048576;
    // Each threshold at 10, 20, 50 and 100 MB already belongs to the larger step, and the step
    // stops growing at 20, even for 1 TiB.
    const std::vector<std::pair<std::int64_t, int>> cases = {
        {0, 1},           {10 * MB - 1, 1}, {10 * MB, 2},      {20 * MB - 1, 2}, {20 * MB, 5},
        {50 * MB - 1, 5}, {50 * MB, 10},    {100 * MB - 1, 10}, {100 * MB, 20},  {1LL << 40, 20},
    };
    for (const auto& [bytes, step] : cases)
        EXPECT_EQ(StepForSize(bytes), step) << bytes;
}
