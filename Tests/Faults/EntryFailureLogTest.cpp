// The launchers beside an installation (the menu entry and the desktop entry) are no reason to
// fail it: the install ends with 0, and each entry that cannot be written leaves a line in the
// setup log that says which one and why.
#include "Faults/SetupRunFixture.h"

using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

class EntryFailures : public TSetupRunFixture {};

} // namespace

TEST_F(EntryFailures, AnEntryThatCannotBeWrittenLeavesALogLineAndTheInstallSucceeds)
{
    StartServer(2, 512);
    // The menu folder's name is taken by a file, and the desktop folder does not exist (the setup
    // never creates a user's desktop).
    WriteFile(TestRoot() + "/usr/local/share/applications/Applicazioni Orvo", "not a folder\n");
    ASSERT_FALSE(fs::exists(TestRoot() + "/Desktop"));
    TDescriptorApp master = DescriptorApp(Calc, Server->Url(Calc.Repo), Server->Options().Password, true);
    master.DesktopShortcut = true;
    const std::string setup = PackSetupProgram(SetupDescriptorJson(master, {}), TestDir() + "/setup/", "calc-setup");

    const auto run = Run({setup, "-SILENTMODE", "-FORCECONNECTION"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    ExpectInstalledExport(Calc, Calc.Revision);

    const std::string log = ReadFile(LogFile());
    for (const std::string& line : {std::string("Collegamento nel menu non creato: "),
                                    std::string("Collegamento sul desktop non creato: ")}) {
        const std::size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        // The reason names the place that could not be written.
        const std::string rest = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(rest.find(line.find("menu") != std::string::npos ? "Applicazioni Orvo" : TestRoot() + "/Desktop"),
                  std::string::npos)
            << rest;
    }
}
