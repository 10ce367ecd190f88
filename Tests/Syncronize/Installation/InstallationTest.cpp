// An installation made of named steps, through its public interface only: the steps in order,
// a failure undone in reverse, a run killed between two steps taken up by the next one, and a
// saved state that is damaged or crafted, which is refused.
#include "Syncronize/Installation.h"

#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

// Steps "a", "b", "c", "d" that write what they do into one journal: "+a" performed, "-a" undone.
class InstallationSteps : public ::testing::Test {
protected:
    // Every TInstallation made here saves to this path, so a later Make in the same test reads
    // what an earlier run left behind.
    std::string StateFile() const { return OrvoTest::TestTmp() + "/install.steps"; }

    // Builds steps a to d. AFailing names the step whose Perform throws after writing to the
    // journal. AStopping names the step whose Perform returns false, which stops the run. AKey
    // identifies the run; a saved state must carry the same key to be taken up.
    TInstallation Make(const std::string& AFailing = {}, const std::string& AStopping = {},
                       const std::string& AKey = "Calc release 5")
    {
        TInstallation installation(StateFile(), AKey);
        // name is a fresh copy on each turn, so each lambda captures its own step name by value.
        for (const std::string name : {"a", "b", "c", "d"}) {
            TInstallStep step;
            step.Name = name;
            step.Perform = [this, name, AFailing, AStopping] {
                Journal.push_back("+" + name);
                if (name == AFailing)
                    throw std::runtime_error("step " + name + " failed");
                return name != AStopping;
            };
            step.Undo = [this, name] { Journal.push_back("-" + name); };
            // Record gives the text saved for a done step. Resume gets that text back on the next
            // run and returns false for the step named by NoLongerHolds, so that step's work is
            // done again.
            step.Record = [name] { return "made by " + name; };
            step.Resume = [this, name](const std::string& ARecord) {
                Journal.push_back("resume " + name + ": " + ARecord);
                return name != NoLongerHolds;
            };
            installation.AddStep(step);
        }
        return installation;
    }

    // Collects every perform, undo and resume in call order, across all runs made in one test.
    std::vector<std::string> Journal;
    std::string NoLongerHolds;
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(InstallationSteps, RunInOrderAndLeaveNoState)
{
    TInstallation installation = Make();
    EXPECT_EQ(installation.StepNames(), (Lines{"a", "b", "c", "d"}));
    // Run returns true once every step is done, and then the state file is removed.
    EXPECT_TRUE(installation.Run());
    EXPECT_EQ(Journal, (Lines{"+a", "+b", "+c", "+d"}));
    EXPECT_FALSE(fs::exists(StateFile()));
    EXPECT_EQ(installation.ResumedSteps(), 0u);
}

TEST_F(InstallationSteps, AFailingStepUndoesItselfAndTheDoneStepsInReverse)
{
    TInstallation installation = Make("c");
    EXPECT_THROW(installation.Run(), std::runtime_error);
    // The failing step is undone first, then b and a in reverse order, and the exception comes out
    // of Run.
    EXPECT_EQ(Journal, (Lines{"+a", "+b", "+c", "-c", "-b", "-a"}));
    EXPECT_FALSE(fs::exists(StateFile())) << "an undone run leaves nothing to take up";

    Journal.clear();
    // Nothing was saved, so a new run starts again from a.
    EXPECT_TRUE(Make().Run());
    EXPECT_EQ(Journal, (Lines{"+a", "+b", "+c", "+d"}));
}

TEST_F(InstallationSteps, AnUndoThatFailsIsToldAndTheOthersStillRun)
{
    TInstallation installation(StateFile(), "key");
    // The fields in order are Name, Perform, Undo, Record and Resume. Empty ones stay unset, as
    // for c's Undo.
    installation.AddStep({"a", [] { return true; }, [this] { Journal.push_back("-a"); }, {}, {}});
    installation.AddStep({"b", [] { return true; }, [] { throw std::runtime_error("locked"); }, {}, {}});
    installation.AddStep({"c", []() -> bool { throw std::runtime_error("disk full"); }, {}, {}, {}});
    EXPECT_THROW(installation.Run(), std::runtime_error);
    EXPECT_EQ(Journal, (Lines{"-a"}));
    // b's Undo throws. The failure is kept as "name: message", and a is still undone after it.
    EXPECT_EQ(installation.UndoFailures(), (Lines{"b: locked"}));
}

// The process dies (as by SIGKILL: no unwinding, nothing undone) while step "c" runs, after
// "a" and "b" were done; the next run performs only "c" and "d".
TEST_F(InstallationSteps, ARunKilledBetweenTwoStepsIsTakenUpByTheNext)
{
    // The child runs the installation and exits with code 9 from inside c. No destructor or undo
    // runs, so the state still holds a and b with their records.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TInstallation installation(StateFile(), "Calc release 5");
        installation.AddStep({"a", [] { return true; }, {}, [] { return "made by a"; }, {}});
        installation.AddStep({"b", [] { return true; }, {}, [] { return "made by b"; }, {}});
        installation.AddStep({"c", []() -> bool { _exit(9); }, {}, {}, {}});
        installation.AddStep({"d", [] { return true; }, {}, {}, {}});
        installation.Run();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Code 9 shows the child died inside c rather than finishing the run, which would give code 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);

    // Same key and same state file: a and b are resumed with their saved records, and only c and d
    // are performed.
    TInstallation next = Make();
    EXPECT_TRUE(next.Run());
    EXPECT_EQ(Journal, (Lines{"resume a: made by a", "resume b: made by b", "+c", "+d"}));
    EXPECT_EQ(next.ResumedSteps(), 2u);
    EXPECT_TRUE(next.RefusedState().empty()) << next.RefusedState();
    EXPECT_FALSE(fs::exists(StateFile()));
}

TEST_F(InstallationSteps, AStoppedRunKeepsItsStateAndTheNextGoesOnAtTheStoppedStep)
{
    // A step that returns false is not counted as done. The next run resumes a and b and performs
    // c again.
    EXPECT_FALSE(Make({}, "c").Run());
    EXPECT_EQ(Journal, (Lines{"+a", "+b", "+c"})) << "a stop undoes nothing";
    Journal.clear();
    EXPECT_TRUE(Make().Run());
    EXPECT_EQ(Journal, (Lines{"resume a: made by a", "resume b: made by b", "+c", "+d"}));
}

TEST_F(InstallationSteps, AStepWhoseWorkNoLongerStandsIsDoneAgainWithTheOnesAfterIt)
{
    // Stopping at d leaves a, b and c saved.
    EXPECT_FALSE(Make({}, "d").Run());
    Journal.clear();
    NoLongerHolds = "b";
    EXPECT_TRUE(Make().Run());
    // b's Resume returns false, so b is performed again, and c is performed rather than resumed,
    // like every step after it.
    EXPECT_EQ(Journal, (Lines{"resume a: made by a", "resume b: made by b", "+b", "+c", "+d"}));
}

TEST_F(InstallationSteps, AStateOfAnotherRunIsNotTakenUp)
{
    // The saved state carries the key "Calc release 5". A run with another key ignores it and does
    // not report it.
    EXPECT_FALSE(Make({}, "c", "Calc release 5").Run());
    Journal.clear();
    TInstallation other = Make({}, {}, "Calc release 6");
    EXPECT_TRUE(other.Run());
    EXPECT_EQ(Journal, (Lines{"+a", "+b", "+c", "+d"}));
    EXPECT_TRUE(other.RefusedState().empty()) << "another run's state is not damage";
}

namespace {

struct TDamagedState {
    const char* Name;
    std::string Text;
};
// Makes gtest print a row by its name.
void PrintTo(const TDamagedState& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

// A valid state begins with this format line and the run's key. Each done step then follows as
// "Step <name> <record>".
const std::string Header = "OrvoStoreInstallation 1\nRun Calc release 5\n";

// Each row breaks one rule of that format: the header version, the missing run line, the order of
// steps, an unknown name or one that only shares a prefix, an unknown kind of line, all steps or
// more steps than exist, a control character, an empty file, or a file that is too large.
const TDamagedState DamagedStates[] = {
    {"AnotherHeader", "OrvoStoreInstallation 2\nRun Calc release 5\nStep a made by a\n"},
    {"NoRunLine", "OrvoStoreInstallation 1\nStep a made by a\n"},
    {"StepsInAnotherOrder", Header + "Step b made by b\nStep a made by a\n"},
    {"AStepOfAnotherName", Header + "Step a made by a\nStep ../../etc/passwd\n"},
    {"ANameThatOnlyBeginsLikeTheStep", Header + "Step abc\n"},
    {"AnUnknownLine", Header + "Step a made by a\nDone 3\n"},
    {"EveryStepDone", Header + "Step a\nStep b\nStep c\nStep d\n"},
    {"MoreStepsThanThereAre", Header + "Step a\nStep b\nStep c\nStep d\nStep e\n"},
    {"AControlCharacterInARecord", Header + "Step a made\r by a\n"},
    {"Empty", ""},
    {"TooLarge", Header + "Step a " + std::string(100 * 1024, 'x') + "\n"},
};

// Reuses the fixture's steps and journal, with each damaged state as the parameter.
class DamagedState : public InstallationSteps, public ::testing::WithParamInterface<TDamagedState> {};

} // namespace

TEST_P(DamagedState, IsRefusedAndTheRunStartsFromTheFirstStep)
{
    OrvoTest::WriteFile(StateFile(), GetParam().Text);
    TInstallation installation = Make();
    // The refused state is reported through RefusedState, and the run starts at a with nothing
    // resumed.
    EXPECT_TRUE(installation.Run());
    EXPECT_EQ(Journal, (Lines{"+a", "+b", "+c", "+d"}));
    EXPECT_FALSE(installation.RefusedState().empty());
    EXPECT_EQ(installation.ResumedSteps(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Installation, DamagedState, ::testing::ValuesIn(DamagedStates),
                         [](const ::testing::TestParamInfo<TDamagedState>& info) { return info.param.Name; });

// A folder stands where the state goes: it is neither read nor can the progress be saved, and
// the installation is done all the same.
TEST_F(InstallationSteps, AStateThatIsNotAFileIsRefusedAndTheRunGoesOnWithoutSaving)
{
    // A folder with an entry inside sits at the state path, so the state can be neither read nor
    // replaced. StateNotSaved reports the failed save, the steps still all run, and the folder
    // stays.
    fs::create_directories(StateFile() + "/Step a");
    TInstallation installation = Make();
    EXPECT_TRUE(installation.Run());
    EXPECT_EQ(Journal, (Lines{"+a", "+b", "+c", "+d"}));
    EXPECT_FALSE(installation.RefusedState().empty());
    EXPECT_FALSE(installation.StateNotSaved().empty());
    EXPECT_TRUE(fs::is_directory(StateFile() + "/Step a"));
}

TEST_F(InstallationSteps, AStateSavedThroughALinkIsRefusedAndTheLinkReplaced)
{
    const std::string elsewhere = OrvoTest::TestTmp() + "/elsewhere";
    OrvoTest::WriteFile(elsewhere, Header + "Step a made by a\n");
    // The state path is a link to a file holding a valid state for this key.
    fs::create_symlink(elsewhere, StateFile());
    TInstallation installation = Make({}, "c");
    // The state behind the link is refused, so a and b are performed rather than resumed, and the
    // run stops at c.
    EXPECT_FALSE(installation.Run());
    EXPECT_EQ(Journal, (Lines{"+a", "+b", "+c"}));
    EXPECT_FALSE(installation.RefusedState().empty());
    EXPECT_EQ(OrvoTest::ReadFile(elsewhere), Header + "Step a made by a\n") << "written through the link";
    // The progress goes to a new regular file at the path instead, and the link's target keeps its
    // text.
    EXPECT_FALSE(fs::is_symlink(StateFile()));
}

TEST(InstallationStepNames, OnlyLettersDigitsAndDashesOnceEach)
{
    TInstallation installation("/nonexistent/state", "key");
    installation.AddStep({"prepare-folder", [] { return true; }, {}, {}, {}});
    // Each of these is refused: an empty name, a slash, a parent path, a space, a line break, and
    // a name already added.
    for (const std::string bad : {"", "a/b", "../x", "a b", "a\nStep", "prepare-folder"})
        EXPECT_THROW(installation.AddStep({bad, [] { return true; }, {}, {}, {}}), std::invalid_argument) << bad;
    // A step with no Perform is refused as well.
    EXPECT_THROW(installation.AddStep({"copy", {}, {}, {}, {}}), std::invalid_argument);
    // The constructor refuses a key that contains a line break.
    EXPECT_THROW(TInstallation("/nonexistent/state", "two\nlines"), std::invalid_argument);
}
