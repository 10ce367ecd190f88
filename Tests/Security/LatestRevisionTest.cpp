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

// A repository on https whose certificate comes from a private authority: the authority named
// for the download server (ORVOSTORE_DOWNLOAD_CA_FILE) is trusted by Subversion too; without it
// the certificate is refused.
TEST_F(LatestRevision, APrivateAuthorityOfTheDownloadServerIsTrustedForTheRepository)
{
    StartServer(4, 1024, 0, false, true);
    const std::string setup = PackSetup(Calc);
    const std::vector<std::string> env = {"ORVOSTORE_ROOT=" + TestRoot(), "TMPDIR=" + TestTmp()};
    const auto refused = Run({setup, "-SILENTMODE", "-FORCECONNECTION"}, env);
    EXPECT_NE(refused.ExitCode, 0) << refused.Output;
    EXPECT_FALSE(fs::exists(InstallDir(Calc) + "bin/p0.bin"));

    std::vector<std::string> trusted = env;
    trusted.push_back("ORVOSTORE_DOWNLOAD_CA_FILE=" + Server->CertificateFile());
    const auto installed = Run({setup, "-SILENTMODE", "-FORCECONNECTION"}, trusted);
    ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
    ExpectInstalledExport(Calc, Calc.Revision);
}
