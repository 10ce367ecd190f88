/*
 * Turns a typed answer into an index into a list of names, and asks on a terminal until the answer
 * picks one of those names.
 */
#include "Ui/Console/ConsoleChooser.h"

#include "Base/TextUtils.h"
#include "Base/UiText.h"
#include "Platform/Terminal.h"

#include <atomic>

namespace OrvoStore {

int ParseChooserAnswer(const std::string& AAnswer, int ACount)
{
    const std::string answer = Trim(AAnswer);
    if (answer.empty())
        return ACount > 0 ? 0 : -1;
    // More than six characters, or any non-digit, is rejected before std::stoi, so stoi never sees
    // a number that could overflow; "000003" still parses as 3.
    if (answer.size() > 6 || answer.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int number = std::stoi(answer);
    // For example, "3" with five names gives index 2, while "0" or "6" gives -1.
    return number >= 1 && number <= ACount ? number - 1 : -1;
}

int AskChooserIndex(const std::vector<std::string>& ANames, std::FILE* AOut, int AInputFd)
{
    const int count = static_cast<int>(ANames.size());
    std::fprintf(AOut, "%s\n", Tr("Console", "Scegli l'applicazione da installare").c_str());
    for (int i = 0; i < count; ++i)
        std::fprintf(AOut, "  %d) %s\n", i + 1, ANames[static_cast<std::size_t>(i)].c_str());
    // This flag is never set, so ReadLine waits until a line arrives or the input ends.
    const std::atomic<bool> stop{false};
    for (;;) {
        std::fprintf(AOut, "%s ", FormatText(Tr("Console", "Numero [1-%s, invio = 1]:"), {std::to_string(count)}).c_str());
        std::fflush(AOut);
        std::string line;
        if (!Platform::ReadLine(AInputFd, line, stop)) {
            std::fprintf(AOut, "\n");
            std::fflush(AOut);
            return -1;
        }
        const int index = ParseChooserAnswer(line, count);
        if (index >= 0)
            return index;
        std::fprintf(AOut, "%s\n", Tr("Console", "Risposta non valida.").c_str());
    }
}

} // namespace OrvoStore
