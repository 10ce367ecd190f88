// The console front end as a script sees it, its output in a pipe: every operation ends with the
// line of its final state (a full bar) before the result, and the percentage never steps back
// within a phase, also across a suspension and the start that resumes it.
#include "Faults/SetupRunFixture.h"

#include <csignal>
#include <regex>
#include <sstream>

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

struct TProgressLine {
    std::string Phase; // the step and the state text
    int Percent = 0;
};

// The progress lines of a console run: "<step> | <state> [####....]  42% | <detail>".
std::vector<TProgressLine> ProgressLines(const std::string& output)
{
    static const std::regex line(R"(^(.*) \[[#.]+\] +([0-9]+)%)");
    std::vector<TProgressLine> lines;
    std::istringstream in(output);
    std::smatch m;
    for (std::string text; std::getline(in, text);)
        if (std::regex_search(text, m, line))
            lines.push_back({m[1].str(), std::stoi(m[2].str())});
    return lines;
}

// The lines where the percentage is lower than on the line before in the same phase.
std::vector<std::string> StepsBack(const std::vector<TProgressLine>& lines)
{
    std::vector<std::string> back;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].Phase == lines[i - 1].Phase && lines[i].Percent < lines[i - 1].Percent)
            back.push_back(lines[i].Phase + ": " + std::to_string(lines[i - 1].Percent) + "% -> " +
                           std::to_string(lines[i].Percent) + "%");
    return back;
}

// The line printed just before the line that begins with `text`.
std::string LineBefore(const std::string& output, const std::string& text)
{
    const std::size_t at = output.find("\n" + text);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at == 0 ? std::string::npos : output.rfind('\n', at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return output.substr(from, at - from);
}

class ConsoleRun : public TSetupRunFixture {};

} // namespace

TEST_F(ConsoleRun, EachOperationEndsWithTheLineOfItsFinalState)
{
    StartServer(24, 4096);
    const std::string setup = PackSetup(Calc);
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        const char* Result; // the result line that follows the final progress line
    };
    const std::string uninstaller = InstallDir(Calc) + ".InstallInfo/Calc Installer.exe";
    const TCase cases[] = {
        {"install", {setup, "-SILENTMODE", "-FORCECONNECTION"}, "L'installazione è stata completata in:"},
        {"offline package", {setup, "-SILENTMODE", "-FORCECONNECTION", "-CREATEBOOT"},
         "L'applicazione è stata scaricata in:"},
        {"uninstall", {uninstaller, "-SILENTMODE", "-FORCECONNECTION", "-UNISTALL"}, "Rimozione completata."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto run = Run(c.Args);
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        const std::string last = LineBefore(run.Output, c.Result);
        EXPECT_NE(last.find("Operazione completata. [####################] 100%"), std::string::npos)
            << "last line: " << last << "\n" << run.Output;
        EXPECT_EQ(StepsBack(ProgressLines(run.Output)), std::vector<std::string>{}) << run.Output;
    }
}

TEST_F(ConsoleRun, TheProgressNeverStepsBackAlsoWhenAStartResumesASuspendedInstall)
{
    StartServer(40, 64 * 1024, 512);
    const std::string setup = PackSetup(Calc);
    const std::vector<std::string> args = {setup, "-SILENTMODE", "-FORCECONNECTION"};

    // The user stops the first start (SIGTERM) when about half of the application is fetched.
    TChildGuard guard;
    const pid_t first = guard.Add(Start(args));
    ASSERT_TRUE(WaitUntil([&] { return TreeBytes(CacheRoot()) * 100 >= 2 * AppBytes * 40; }, 120.0)) << Output();
    ASSERT_TRUE(Platform::SendSignal(first, SIGTERM));
    ASSERT_TRUE(WaitUntil([&] { return !ProcessAlive(first); }, 60.0));
    ASSERT_EQ(Platform::WaitForProcess(first), 2) << Output();
    const std::string suspended = Output();

    const auto resumed = Run(args);
    ASSERT_EQ(resumed.ExitCode, 0) << resumed.Output;
    ASSERT_NE(resumed.Output.find("Operazione sospesa: "), std::string::npos) << "not resumed:\n" << resumed.Output;

    std::vector<TProgressLine> lines = ProgressLines(suspended);
    const std::vector<TProgressLine> more = ProgressLines(resumed.Output);
    ASSERT_FALSE(lines.empty());
    ASSERT_FALSE(more.empty());
    EXPECT_EQ(StepsBack(lines), std::vector<std::string>{}) << suspended;
    EXPECT_EQ(StepsBack(more), std::vector<std::string>{}) << resumed.Output;
    // The download goes on from where the suspended start left it.
    int before = -1, after = -1;
    for (const TProgressLine& l : lines)
        if (l.Phase.find("Download in corso...") != std::string::npos)
            before = l.Percent;
    for (const TProgressLine& l : more)
        if (after < 0 && l.Phase.find("Download in corso...") != std::string::npos)
            after = l.Percent;
    ASSERT_GT(before, 0) << suspended;
    EXPECT_GE(after, before) << suspended << "\n---\n" << resumed.Output;
}
