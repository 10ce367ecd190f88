// Two starts of the same setup at the same moment, as a user who double-clicks twice or a script
// run twice does: one installs, the other says that the setup runs already and ends with 3,
// touching nothing of the first one's work.
#include "Faults/SetupRunFixture.h"

#include <unistd.h>

#include <algorithm>

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

class SimultaneousSetups : public TSetupRunFixture {
protected:
    // Starts the setup in the background with its output into AOutput.
    pid_t StartInto(const std::string& ASetup, const std::string& AOutput)
    {
        Platform::TSpawnOptions options;
        options.Wait = false;
        options.Reap = false;
        options.ExtraEnvironment = {"OUT=" + AOutput};
        const auto started = Platform::Spawn({"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$OUT\" 2>&1", ASetup,
                                              "-SILENTMODE", "-FORCECONNECTION"},
                                             options);
        return started.Started ? started.Pid : -1;
    }
};

} // namespace

TEST_F(SimultaneousSetups, TheSecondSaysSoAndEndsWhileTheFirstInstallsWhole)
{
    StartServer(300, 2048);
    const std::string setup = PackSetup(Calc);
    const std::string outputs[2] = {TestTmp() + "/first.txt", TestTmp() + "/second.txt"};
    const pid_t pids[2] = {StartInto(setup, outputs[0]), StartInto(setup, outputs[1])};
    ASSERT_GT(pids[0], 0);
    ASSERT_GT(pids[1], 0);
    int codes[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WaitUntil([&] { return !ProcessAlive(pids[i]); }, 240)) << "setup " << i << " still runs";
        codes[i] = Platform::WaitForProcess(pids[i]);
    }
    const int winner = codes[0] == 0 ? 0 : 1;
    const int other = 1 - winner;
    const std::string winnerOutput = ReadFile(outputs[winner]);
    const std::string otherOutput = ReadFile(outputs[other]);
    ASSERT_EQ(codes[winner], 0) << winnerOutput << "\n----\n" << otherOutput;
    EXPECT_NE(winnerOutput.find("L'installazione è stata completata in: " + InstallDir(Calc)), std::string::npos)
        << winnerOutput;
    // The other start ends before it does anything, saying why: the running setup, or a start of
    // it moments ago.
    EXPECT_EQ(codes[other], 3) << otherOutput;
    const bool running = otherOutput == "Il setup è già in esecuzione.\n";
    const bool moments = otherOutput ==
                         "Il setup è stato avviato meno di 30 secondi fa. Attendere qualche secondo e riprovare.\n";
    EXPECT_TRUE(running || moments) << otherOutput;

    ExpectInstalledExport(Calc, Calc.Revision);
    std::ifstream log(LogFile());
    int ends = 0, cancels = 0;
    for (std::string line; std::getline(log, line);) {
        ends += line.find("; stlgEndSetup; ") != std::string::npos;
        cancels += line.find("; stlgCancelSetup; ") != std::string::npos;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(cancels, 0);
    // Nothing of either run is left behind: no temporary copy still running, no half-made file.
    EXPECT_TRUE(TemporaryFiles(TestDir()).empty());
}
