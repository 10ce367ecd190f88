// A descriptor whose revision is 0 or less ("-2" by default) names the latest revision of the
// repository: the install takes what is there at that moment, and a later update with such a
// descriptor brings the revisions committed since.
#include "Faults/SetupRunFixture.h"

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

class LatestRevision : public TSetupRunFixture {};

} // namespace

TEST_F(LatestRevision, InstallAndUpdateTakeTheLatestRevision)
{
    StartServer(6, 2048);
    const std::vector<std::string> env = {"ORVOSTORE_ROOT=" + TestRoot(), "TMPDIR=" + TestTmp()};
    TFaultApp latest = Calc;
    latest.Revision = -2;
    const auto installed = Run({PackSetup(latest), "-SILENTMODE", "-FORCECONNECTION"}, env);
    ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
    ExpectInstalledExport(Calc, SecondRevision);

    auto& repo = Server->Repository(Calc.Repo);
    const int third = repo.Commit({"put", repo.Content("third release\n"), "bin/p1.bin", "rm", "data/f3.bin"}, "third");
    TFaultApp newer = latest;
    newer.Release = Calc.Release + 1;
    newer.Revision = 0;
    const auto updated = Run({PackSetup(newer, Named("calc-update")), "-SILENTMODE", "-FORCECONNECTION"}, env);
    ASSERT_EQ(updated.ExitCode, 0) << updated.Output;
    ExpectInstalledExport(Calc, third);
}
