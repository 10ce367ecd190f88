/*
 * Builds the console's single progress line and the small texts that go with it.
 * FormatConsoleProgress joins the step name, the state with its bar, and the detail with " | ",
 * leaving out any empty part. The other functions give a file count where byte sizes are unknown,
 * cut text by UTF-8 characters, and check a typed answer for yes; none of them keeps state.
 */
#include "Ui/Console/ConsoleProgress.h"

#include "Base/TextUtils.h"
#include "Base/UiText.h"

#include <algorithm>

namespace OrvoStore {

std::string FormatConsoleProgress(const TConsoleProgress& AProgress, int ABarWidth)
{
    std::string line;
    auto add = [&line](const std::string& part) {
        if (part.empty())
            return;
        if (!line.empty())
            line += " | ";
        line += part;
    };
    add(AProgress.StepName);
    std::string state = AProgress.StateInfo;
    if (AProgress.ShowBar || AProgress.Completed) {
        // Completed forces 100 whatever Percent says; otherwise Percent is clamped to 0..100, so
        // with width 20 and Percent 45 the bar gets 45*20/100 = 9 hashes and 11 dots.
        const int percent = AProgress.Completed ? 100 : std::clamp(AProgress.Percent, 0, 100);
        const int filled = percent * ABarWidth / 100;
        std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(ABarWidth - filled), '.') + "]";
        std::string number = std::to_string(percent) + "%";
        // Left-pads the number to four characters, so "45%" becomes " 45%" and "100%" stays as it
        // is, keeping the bar and number at a steady width.
        number.insert(0, 4 - std::min<std::size_t>(4, number.size()), ' ');
        state += (state.empty() ? "" : " ") + bar + " " + number;
    }
    add(state);
    add(AProgress.Detail);
    return line;
}

std::string FilesDoneText(std::int64_t AFilesDone, std::int64_t AFilesTotal)
{
    // A zero or negative total gives an empty detail.
    if (AFilesTotal <= 0)
        return {};
    // The files done are clamped into 0..total, so 50 done of 40 reads as 40 of 40.
    return FormatText(Tr("Console", "%s di %s file"),
                      {std::to_string(std::clamp<std::int64_t>(AFilesDone, 0, AFilesTotal)), std::to_string(AFilesTotal)});
}

std::string FitColumns(const std::string& AText, int AColumns)
{
    if (AColumns <= 0)
        return AText;
    int columns = 0;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(AText[i]) & 0xC0) != 0x80) {
            // The check comes before counting, so the cut falls at the first byte of character
            // AColumns+1 and never inside a multi-byte sequence; "città!" with 3 columns keeps
            // "cit".
            if (columns == AColumns)
                return AText.substr(0, i);
            ++columns;
        }
    }
    return AText;
}

bool IsYesAnswer(const std::string& AAnswer)
{
    // Surrounding blanks and case are ignored; an empty or all-blank answer counts as no.
    const std::string a = TextLowerCase(Trim(AAnswer));
    if (a.empty())
        return false;
    // The Italian and English answers always count; the language in force adds its own.
    return a == "s" || a == "si" || a == "sì" || a == "y" || a == "yes" ||
           a == TextLowerCase(Tr("Console", "s")) || a == TextLowerCase(Tr("Console", "sì"));
}

} // namespace OrvoStore
