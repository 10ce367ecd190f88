// The console front end's progress line tells the truth at the end and without byte sizes.
#include "Ui/Console/ConsoleProgress.h"

#include <gtest/gtest.h>

using namespace OrvoStore;

// With Completed set, the bar is drawn full and labelled 100% whatever Percent holds (83 here),
// four '#' cells for a width of 4; with Completed cleared, only the state text is left.
TEST(ConsoleProgress, ACompletedOperationShowsAFullBarWhateverTheLastPercentage)
{
    TConsoleProgress p;
    p.StateInfo = "Rimozione completata";
    p.Percent = 83;
    p.Completed = true;
    EXPECT_EQ(FormatConsoleProgress(p, 4), "Rimozione completata [####] 100%");
    p.Completed = false;
    EXPECT_EQ(FormatConsoleProgress(p, 4), "Rimozione completata");
}

TEST(ConsoleProgress, FilesDoneStandInForUnknownBytes)
{
    struct TCase {
        std::int64_t Done, Total;
        const char* Text;
    };
    // Done is held within 0..Total, so 41 gives 40 and -1 gives 0; a zero Total gives an empty
    // text rather than a count of files.
    const TCase cases[] = {{0, 40, "0 di 40 file"}, {12, 40, "12 di 40 file"}, {41, 40, "40 di 40 file"},
                           {-1, 40, "0 di 40 file"}, {3, 0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(FilesDoneText(c.Done, c.Total), c.Text) << c.Done << "/" << c.Total;
}
