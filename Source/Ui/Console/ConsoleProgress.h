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
    bool Completed = false;  // the operation has completed: the bar is shown full
};

// "Step 2 di 3 - Runtime | Download in corso... [#########...........]  45% | 1,20 MB/s - ..."
std::string FormatConsoleProgress(const TConsoleProgress& AProgress, int ABarWidth = 20);
// The detail of a transfer whose size in bytes is not known (a file:// repository): the files
// done, "12 di 40 file"; empty when the number of files is not known either.
std::string FilesDoneText(std::int64_t AFilesDone, std::int64_t AFilesTotal);
// The text cut to at most AColumns characters (UTF-8 aware); AColumns <= 0 leaves it whole.
std::string FitColumns(const std::string& AText, int AColumns);

// The answer to the console's question before starting: "s", "si", "sì", "y", "yes" (any case).
bool IsYesAnswer(const std::string& AAnswer);

} // namespace OrvoStore
