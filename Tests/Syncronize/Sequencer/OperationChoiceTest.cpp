// The choice an install or update request makes from what is installed, case by case.
#include "Syncronize/OperationChoice.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>

using namespace OrvoStore;

namespace {

// Short names for the three operations the table uses.
constexpr auto Install = TSyncOp::sncopInstall;
constexpr auto Update = TSyncOp::sncopUpdate;
constexpr auto Repair = TSyncOp::sncopRepair;

// Default facts: nothing installed, no records, no release.
TInstalledFacts Nothing() { return {}; }
// The same application installed at AReleases (none: its record cannot be read).
TInstalledFacts Same(std::optional<std::int64_t> ARelease)
{
    // Positional facts describing the installed copy. The optional release can be empty.
    return {true, true, true, ARelease, "1.0"};
}
// Differs from Same only in its third flag, and has no release and no text.
TInstalledFacts Other() { return {true, true, false, std::nullopt, ""}; }
// Equals Same(5) except for its first flag.
TInstalledFacts RecordsOnly() { return {false, true, true, 5, "1.0"}; }

// The rows call runs with AMaster false dependencies. Each modifier below sets one flag on a copy
// and returns it.
TWantedRun Want(TSyncOp ARequested, std::int64_t ARelease, bool AMaster = true)
{
    TWantedRun w;
    w.Requested = ARequested;
    w.Release = ARelease;
    w.IsMaster = AMaster;
    return w;
}
TWantedRun Modify(TWantedRun w) { w.IsModify = true; return w; }
// Sets FromBoot and, when asked, WebPackageUpdates; the table uses WebPackageUpdates only together
// with FromBoot.
TWantedRun FromBoot(TWantedRun w, bool AWebPackageUpdates = false)
{
    w.FromBoot = true;
    w.WebPackageUpdates = AWebPackageUpdates;
    return w;
}
TWantedRun Creating(TWantedRun w) { w.BootCreating = true; return w; }
// A setup that carries the maker's key.
TWantedRun Verifying(TWantedRun w) { w.VerifiesReleases = true; return w; }

// The expected outcome of one row. An empty Operation means the choice names no operation.
struct TCase {
    const char* Name;
    TInstalledFacts Installed;
    TWantedRun Wanted;
    TRunFlow Flow;
    std::optional<TSyncOp> Operation;
    bool FromBoot;
};
// A row prints as its name (the name ctest lists the case by).
void PrintTo(const TCase& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

class DecideOperationCases : public ::testing::TestWithParam<TCase> {};

TEST_P(DecideOperationCases, ChoosesTheFlowTheOperationAndTheSource)
{
    const TCase& c = GetParam();
    // All three outputs are checked, so each row fixes the flow, the operation and the source
    // together.
    const TOperationChoice choice = DecideOperation(c.Installed, c.Wanted);
    EXPECT_EQ(choice.Flow, c.Flow);
    EXPECT_EQ(choice.Operation, c.Operation);
    EXPECT_EQ(choice.FromBoot, c.FromBoot);
}

// Read each row as facts, request, then expected flow, operation and source. With Same(4) and
// Want(Install, 5), the installed 4 is older than 5, so both the flow and the operation are
// Update. Same(6) is newer: a master is refused, a dependency gets NothingToDo. Same(5) gives
// Repair. An unreadable release keeps the requested Install inside an Update flow.
const TCase Cases[] = {
    {"InstallOnAnEmptyMachine", Nothing(), Want(Install, 5), TRunFlow::Install, Install, false},
    {"InstallOverAnotherApplication", Other(), Want(Install, 5), TRunFlow::Install, Install, false},
    {"InstallWhereOnlyTheRecordsAre", RecordsOnly(), Want(Install, 5), TRunFlow::Install, Install, false},
    {"InstallOverAnOlderReleaseUpdates", Same(4), Want(Install, 5), TRunFlow::Update, Update, false},
    {"InstallOverTheSameReleaseRepairs", Same(5), Want(Install, 5), TRunFlow::Update, Repair, false},
    {"InstallOverANewerMasterIsRefused", Same(6), Want(Install, 5), TRunFlow::RefuseNewerInstalled, Install, false},
    {"InstallOverANewerDependencyDoesNothing", Same(6), Want(Install, 5, false), TRunFlow::NothingToDo, Install, false},
    {"InstallOverTheSameDependencyDoesNothing", Same(5), Want(Install, 5, false), TRunFlow::NothingToDo, Repair, false},
    {"InstallOverAnOlderDependencyUpdates", Same(4), Want(Install, 5, false), TRunFlow::Update, Update, false},
    {"InstallOverAnUnreadableRecordUpdatesAsAnInstall", Same(std::nullopt), Want(Install, 5), TRunFlow::Update, Install, false},
    {"ModifyRepairsWhateverTheReleases", Same(6), Modify(Want(Install, 5)), TRunFlow::Update, Repair, false},
    {"PackageBuildingAlwaysInstallsAfresh", Same(5), Creating(Want(Install, 5)), TRunFlow::Install, Install, false},
    {"DataFileOnAnEmptyMachine", Nothing(), FromBoot(Want(Install, 5)), TRunFlow::Install, Install, true},
    {"DataFileOverAnOlderReleaseInstallsTheDataFile", Same(4), FromBoot(Want(Install, 5)), TRunFlow::Install, Update, true},
    {"DataFileOverTheSameDependencyDoesNothing", Same(5), FromBoot(Want(Install, 5, false)), TRunFlow::NothingToDo, Repair, true},
    {"DataFileOverANewerMasterIsRefused", Same(6), FromBoot(Want(Install, 5)), TRunFlow::RefuseNewerInstalled, Install, true},
    {"WebPackageThatDoesNotUpdateLeavesTheDataFileForAnUpdate", Same(4), FromBoot(Want(Install, 5), true), TRunFlow::Update, Update, false},
    {"UpdateWithoutRecordsInstalls", Nothing(), Want(Update, 5), TRunFlow::Install, Install, false},
    {"UpdateOfAnotherApplicationInstalls", Other(), Want(Update, 5), TRunFlow::Install, Install, false},
    {"UpdateWhereOnlyTheRecordsAreUpdates", RecordsOnly(), Want(Update, 6), TRunFlow::Update, Update, false},
    {"UpdateOfAnOlderRelease", Same(4), Want(Update, 5), TRunFlow::Update, Update, false},
    {"UpdateOfTheSameReleaseRepairs", Same(5), Want(Update, 5), TRunFlow::Update, Repair, false},
    {"UpdateOverANewerMasterIsRefused", Same(6), Want(Update, 5), TRunFlow::RefuseNewerInstalled, std::nullopt, false},
    {"UpdateWithAnUnreadableRecordKeepsTheOperation", Same(std::nullopt), Want(Update, 5), TRunFlow::Update, std::nullopt, false},
    {"SignedSetupOverANewerDependencyNeedsASignedDowngrade", Same(6), Verifying(Want(Install, 5, false)), TRunFlow::SignedDowngradeOnly, Update, false},
    {"SignedUpdateOverANewerDependencyNeedsASignedDowngrade", Same(6), Verifying(Want(Update, 5, false)), TRunFlow::SignedDowngradeOnly, Update, false},
    {"SignedDataFileOverANewerDependencyNeedsASignedDowngrade", Same(6), Verifying(FromBoot(Want(Install, 5, false))), TRunFlow::SignedDowngradeOnly, Update, true},
    {"SignedSetupOverANewerMasterIsRefused", Same(6), Verifying(Want(Install, 5)), TRunFlow::RefuseNewerInstalled, Install, false},
    {"SignedSetupOverTheSameDependencyDoesNothing", Same(5), Verifying(Want(Install, 5, false)), TRunFlow::NothingToDo, Repair, false},
};

INSTANTIATE_TEST_SUITE_P(Table, DecideOperationCases, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCase>& AInfo) { return std::string(AInfo.param.Name); });

// Each check asks whether DecideOperation would use the application's identity, or its installed
// release, for the given request.
TEST(DecideOperationFacts, OnlyWhatTheDecisionCanUseIsAskedFor)
{
    // An install request that finds no files asks nothing more; an update asks the application
    // only when the records are there, and the release only of the same application.
    EXPECT_FALSE(NeedsSameApplication(Nothing(), Want(Install, 5)));
    // RecordsOnly has the records: an install request still does not need the application, but an
    // update does.
    EXPECT_FALSE(NeedsSameApplication(RecordsOnly(), Want(Install, 5)));
    EXPECT_TRUE(NeedsSameApplication(RecordsOnly(), Want(Update, 5)));
    // Package building always installs afresh, so it never needs the application.
    EXPECT_FALSE(NeedsSameApplication(Same(5), Creating(Want(Install, 5))));
    EXPECT_TRUE(NeedsInstalledRelease(Same(5), Want(Update, 5)));
    // A modify run repairs whatever the releases are, so it does not need the installed release.
    EXPECT_FALSE(NeedsInstalledRelease(Same(5), Modify(Want(Update, 5))));
    // The installed release is asked for only when the application is the same one.
    EXPECT_FALSE(NeedsInstalledRelease(Other(), Want(Update, 5)));
}

} // namespace
