#pragma once
// The one progress line of the console front end, built from what the main window shows:
// the step name, the state text, a percentage bar and the download detail (speed, "x MB di
// y MB" and the remaining time). Pure functions, any thread.
#include <cstdint>
#include <string>

namespace OrvoStore {

struct TConsoleProgress {
    std::string StepName;    // "Step 2 di 3 - Runtime", empty for a single application
    std::string StateInfo;   // the job's state text
    std::int32_t Percent = 0;
    bool ShowBar = false;    // the bar and the percentage are shown (the job is busy)
    std::string Detail;      // StateDetail, empty outside a download
};

// "Step 2 di 3 - Runtime | Download in corso... [#########...........]  45% | 1,20 MB/s - ..."
std::string FormatConsoleProgress(const TConsoleProgress& AProgress, int ABarWidth = 20);
// The text cut to at most AColumns characters (UTF-8 aware); AColumns <= 0 leaves it whole.
std::string FitColumns(const std::string& AText, int AColumns);

// The answer to the console's question before starting: "s", "si", "sì", "y", "yes" (any case).
bool IsYesAnswer(const std::string& AAnswer);

} // namespace OrvoStore
