// An update or repair that fails leaves the installed release whole: the new release is put
// together beside the install folder and switched in only when every file has its place. Each
// row puts something of the user's where the new release writes a file: the run ends with 1 and
// says what is in the way, the program, its registry values and menu entries stay those of the
// installed release, and once the user has moved their folder the next plain start ends with 0.
#include "Faults/SetupRunFixture.h"

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

struct TPlaceRow {
    const char* Name;
    bool Update;       // else a repair with the installed release's own setup
    const char* Taken; // the program file the user replaced by a folder of theirs
};
// A row prints as its name (the name ctest lists the case by).
void PrintTo(const TPlaceRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

const TPlaceRow PlaceRows[] = {
    {"UpdateOverAFileThatChanges", true, "bin/p0.bin"},
    {"RepairOverAFileThatStaysTheSame", false, "bin/p2.bin"},
};

class StagedUpdate : public TSetupRunFixture, public ::testing::WithParamInterface<TPlaceRow> {
protected:
    void SetUp() override { StartServer(12, 4096); }
};

} // namespace

TEST_P(StagedUpdate, APlaceTakenByTheUserLeavesTheInstalledReleaseWholeAndSaysWhat)
{
    const TPlaceRow& row = GetParam();
    const std::vector<std::string> env = {"ORVOSTORE_ROOT=" + TestRoot(), "TMPDIR=" + TestTmp()};
    const std::string setup = PackSetup(Calc);
    TFaultApp newer = Calc;
    newer.Release = Calc.Release + 1;
    newer.Revision = SecondRevision;
    const std::string program = row.Update ? PackSetup(newer, Named("calc-update")) : setup;
    const std::vector<std::string> args = {program, "-SILENTMODE", "-FORCECONNECTION"};

    const auto installed = Run({setup, "-SILENTMODE", "-FORCECONNECTION"}, env);
    ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
    const std::string dir = InstallDir(Calc);
    const std::string record = ReadFile(dir + ".InstallInfo/Install.info");
    const std::string entries = SystemEntriesOf(TestRoot(), TestTmp());
    fs::remove(dir + row.Taken);
    WriteFile(dir + row.Taken + "/mine.txt", "the user's own\n");

    const auto failed = Run(args, env);
    EXPECT_EQ(failed.ExitCode, 1) << failed.Output;
    EXPECT_NE(failed.Output.find("\"" + dir + row.Taken + "\" non fa parte dell'applicazione"), std::string::npos)
        << failed.Output;
    // The installed release as it was, the user's folder included.
    EXPECT_EQ(ReadFile(dir + row.Taken + "/mine.txt"), "the user's own\n");
    fs::remove_all(dir + row.Taken);
    const std::string exportDir = TestTmp() + "/export-old";
    SvnCommand({"export", "-q", "-r", std::to_string(Calc.Revision), Server->Repository(Calc.Repo).FileUrl(), exportDir});
    fs::remove(exportDir + "/" + row.Taken);
    auto tree = TreeOf(dir);
    std::erase_if(tree, [](const auto& e) { return e.first.rfind(".InstallInfo/", 0) == 0; });
    EXPECT_EQ(tree, TreeOf(exportDir));
    EXPECT_EQ(ReadFile(dir + ".InstallInfo/Install.info"), record);
    EXPECT_EQ(SystemEntriesOf(TestRoot(), TestTmp()), entries);
    EXPECT_FALSE(fs::exists(StageDir(TestRoot(), Calc)));

    // The user has moved the folder away: the next plain start does the job.
    const auto again = Run(args, env);
    ASSERT_EQ(again.ExitCode, 0) << again.Output;
    ExpectInstalledExport(Calc, row.Update ? SecondRevision : Calc.Revision);
    EXPECT_FALSE(fs::exists(StageDir(TestRoot(), Calc)));
}

INSTANTIATE_TEST_SUITE_P(Faults, StagedUpdate, ::testing::ValuesIn(PlaceRows),
                         [](const ::testing::TestParamInfo<TPlaceRow>& info) { return info.param.Name; });
