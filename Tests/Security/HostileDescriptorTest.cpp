// Hostile descriptor values: every value that becomes part of a path, a revision that does not
// fit, and applications of one setup that share an install folder end the start with an error
// naming the field (exit code 1) before anything is written; orvostore-pack refuses them too.
// A canary tree beside the test's root shows that nothing outside it is created or changed.
#include "Fixtures/RunTool.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Descriptor/SetupServiceClient.h"
#include "Base/Exceptions.h"
#include "Platform/Process.h"
#include "SecuritySupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

using namespace OrvoStore;
using namespace OrvoTest;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Returns a reference into the descriptor's InfoSetup object, so a case's lambda changes the copy
// in place. nlohmann::json's non-const operator[] creates any missing key rather than failing.
json& Master(json& d) { return d["Response"]["GetInfoSetup"]["InfoSetup"]; }
// Indexes the DipendenzeInterne array. The cases below use indices 0 and 1, so they change the
// first and second dependency of the sample descriptor.
json& Dependency(json& d, int i) { return d["Response"]["GetInfoSetup"]["DipendenzeInterne"][i]; }

// Pairs one change to the sample descriptor with the field that the refusal must name. Both the
// setup and the pack tool must print that field in double quotes.
struct THostileCase {
    const char* Name;
    std::function<void(json&)> Change;
    const char* Field; // the field the message must name
};

// The function-local static is built once, on the first call, and the same list is read by the
// loop of the test. Several revision cases check 32-bit wrapping: 4294967298 is 2^32 + 2 and
// 4294967296 + 7 is 2^32 + 7, so a value cut to 32 bits would pass as revision 2 or 7.
const std::vector<THostileCase>& HostileCases()
{
    static const std::vector<THostileCase> cases = {
        {"dir-climbs", [](json& d) { Master(d)["AppDirName"] = "../../../canary/x"; }, "AppDirName"},
        {"dir-deep-climb", [](json& d) { Master(d)["AppDirName"] = "../../../../../../../../../../srv/x"; }, "AppDirName"},
        {"dir-dot", [](json& d) { Master(d)["AppDirName"] = ".."; }, "AppDirName"},
        {"dir-backslash", [](json& d) { Master(d)["AppDirName"] = "..\\Calc"; }, "AppDirName"},
        {"program-climbs", [](json& d) { Master(d)["AppProgramName"] = "../../canary/x"; }, "AppProgramName"},
        {"program-empty", [](json& d) { Master(d)["AppProgramName"] = ""; }, "AppProgramName"},
        {"program-newline", [](json& d) { Master(d)["AppProgramName"] = "Calc\nrm -rf /"; }, "AppProgramName"},
        {"exe-slash", [](json& d) { Master(d)["AppExeName"] = "../canary/CalcPro"; }, "AppExeName"},
        {"nome-dots", [](json& d) { Master(d)["Nome"] = ".."; }, "Nome"},
        {"type-slash", [](json& d) { Master(d)["AppProgramType"] = "PRO/../../x"; }, "AppProgramType"},
        {"language-control", [](json& d) { Master(d)["AppLngExt"] = std::string("IT\x01", 3); }, "AppLngExt"},
        {"licence-path", [](json& d) { Master(d)["Id_Licenza"] = "/../../../../canary/old.txt"; }, "Id_Licenza"},
        {"licence-no-guid", [](json& d) { Master(d)["Id_Licenza"] = "6F1C2B7A-3D4E-4F50-8A9B"; }, "Id_Licenza"},
        {"revision-wraps", [](json& d) { Master(d)["SvnRev"] = 4294967298LL; }, "SvnRev"},
        {"revision-text", [](json& d) { Master(d)["SvnRev"] = "latest"; }, "SvnRev"},
        {"revision-fraction", [](json& d) { Master(d)["SvnRev"] = 12.5; }, "SvnRev"},
        {"revision-boolean", [](json& d) { Master(d)["SvnRev"] = true; }, "SvnRev"},
        // Texts that would split a log record or reach the terminal as escape sequences.
        {"version-newline", [](json& d) { Master(d)["AppVersioneStr"] = "3.00\n2026-01-01 forged record"; }, "AppVersioneStr"},
        {"version-escape", [](json& d) { Master(d)["AppVersioneStr"] = "3.00\x1b]2;owned\x07"; }, "AppVersioneStr"},
        {"name-c1-control", [](json& d) { Master(d)["AppDisplayName"] = "Calc\xc2\x9b" "31m"; }, "AppDisplayName"},
        {"dependency-build-tab", [](json& d) { Dependency(d, 0)["AppBuild"] = "1.\t0"; }, "AppBuild"},
        // A structure is no value of a field.
        {"object-for-text", [](json& d) { Master(d)["AppDirName"] = json{{"a", 1}}; }, "AppDirName"},
        {"array-for-number", [](json& d) { Master(d)["DirSizeMByte"] = json::array({1, 2}); }, "DirSizeMByte"},
        {"dependency-climbs", [](json& d) { Dependency(d, 0)["AppProgramName"] = "../x"; }, "AppProgramName"},
        {"dependency-shares-folder", [](json& d) { Dependency(d, 1)["AppDirName"] = "Calc PRO"; }, "AppDirName"},
        {"dependency-shares-folder-case", [](json& d) { Dependency(d, 1)["AppDirName"] = "calc pro"; }, "AppDirName"},
        {"dependency-revision", [](json& d) { Dependency(d, 0)["SvnRev"] = 4294967296LL + 7; }, "SvnRev"},
        // Combinations: the first bad field is named, nothing is written for any of them.
        {"several", [](json& d) {
             // Id_Licenza is made bad first, yet the expected field is AppDirName. The order in
             // which the checks run decides which field is named, not the order of these
             // assignments.
             Master(d)["Id_Licenza"] = "../x";
             Master(d)["AppDirName"] = "../../y";
             Dependency(d, 0)["SvnRev"] = -5;
         }, "AppDirName"},
    };
    return cases;
}

// Every test of this fixture gets XDG_RUNTIME_DIR pointed below TestTmp through FRuntime. The
// fixture only sets the variable: tests that spawn the setup create the folder themselves.
class HostileDescriptor : public ::testing::Test {
protected:
    TScopedEnv FRuntime{"XDG_RUNTIME_DIR", TestTmp() + "/run"};
};

} // namespace

TEST_F(HostileDescriptor, SetupAndPackToolRefuseTheFieldBeforeWritingAnything)
{
    // The runtime folder named by XDG_RUNTIME_DIR must exist before the setup is spawned.
    fs::create_directories(TestTmp() + "/run");
    const std::string canary = MakeCanaryTree();
    // Taken once, before all cases, so every case is compared with the first state. A change made
    // by an early case shows in each later comparison too.
    const auto canaryBefore = TreeSnapshot(canary);
    const json sample = json::parse(SampleDescriptorText());
    for (const auto& c : HostileCases()) {
        SCOPED_TRACE(c.Name);
        // A fresh copy for each case, so changes never pile up from one case to the next.
        json descriptor = sample;
        c.Change(descriptor);
        const std::string text = descriptor.dump(2);

        // One packed setup per case name, so each run carries only its own change.
        const std::string setup = PackSetupCopy(text, c.Name);
        Platform::TSpawnOptions quiet;
        quiet.CaptureOutput = true;
        const auto run = Platform::Spawn({setup, "-SILENTMODE"}, quiet);
        // Exit code 1 together with the quoted field name shows that the descriptor checks refused
        // the run, not some other failure.
        EXPECT_EQ(run.ExitCode, 1) << run.Output;
        EXPECT_NE(run.Output.find(std::string("\"") + c.Field + "\""), std::string::npos) << run.Output;
        // The setup's working folder below TMPDIR, the system root and the canary must all be
        // untouched. This is what "refused before anything is written" means here.
        EXPECT_FALSE(fs::exists(TestTmp() + "/~OrvoStoreSetup"));
        EXPECT_TRUE(fs::is_empty(TestRoot())) << "the setup wrote below its root";
        EXPECT_EQ(TreeSnapshot(canary), canaryBefore);

        // The same text goes to the pack tool through a file. Its output path carries the case
        // name, so a file left by one case cannot satisfy another case's check.
        WriteFile(TestTmp() + "/descriptor.json", text);
        const std::string output = TestDir() + "/packed-" + c.Name;
        const auto pack = RunTool({ORVOSTORE_PACK_EXE, "--template", ORVOSTORE_SETUP_EXE, "--descriptor",
                                   TestTmp() + "/descriptor.json", "--output", output});
        EXPECT_EQ(pack.ExitCode, 1) << pack.Output;
        EXPECT_NE(pack.Output.find(std::string("\"") + c.Field + "\""), std::string::npos) << pack.Output;
        EXPECT_FALSE(fs::exists(output));
    }
}

// A descriptor the JSON parser rejects must be reported with the parser's own message and exit
// code 1.
TEST_F(HostileDescriptor, PackToolShowsTheParsersMessage)
{
    struct TCase { const char* Name; std::string Text; const char* Expected; };
    const TCase cases[] = {
        {"malformed", "{\"Response\": {\"GetInfoSetup\": }", "parse error at line 1, column 31"},
        {"not-utf8", "{\"Response\": \"Citt\xE0\"}", "invalid string: ill-formed UTF-8 byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(TestTmp() + "/descriptor.json", c.Text);
        const auto pack = RunTool({ORVOSTORE_PACK_EXE, "--template", ORVOSTORE_SETUP_EXE, "--descriptor",
                                   TestTmp() + "/descriptor.json", "--output", TestDir() + "/packed"});
        EXPECT_EQ(pack.ExitCode, 1);
        EXPECT_NE(pack.Output.find(c.Expected), std::string::npos) << pack.Output;
        // The generic text for a missing answer must not take the place of the parser's message.
        EXPECT_EQ(pack.Output.find("No Response from REST service"), std::string::npos) << pack.Output;
    }
}

// The setup service's answers pass the same checks as the descriptor the setup carries: a
// crafted answer is refused, naming the field, before any of it is used.
TEST_F(HostileDescriptor, ServiceAnswersPassTheSameChecks)
{
    // One JSON file per identifier, with the GUID-shaped identifier as the file name.
    const std::string answers = TestTmp() + "/answers";
    fs::create_directories(answers);
    const json sample = json::parse(SampleDescriptorText());
    struct TAnswerCase {
        const char* Id;
        std::function<void(json&)> Change;
        const char* Field;
    };
    const TAnswerCase cases[] = {
        {"1D000000-0000-4000-8000-000000000001", [](json& d) { Master(d)["AppDirName"] = "../../.."; }, "AppDirName"},
        {"1D000000-0000-4000-8000-000000000002", [](json& d) { Master(d)["SvnRev"] = "latest"; }, "SvnRev"},
        {"1D000000-0000-4000-8000-000000000003", [](json& d) { Dependency(d, 0)["AppProgramName"] = json{{"a", 1}}; },
         "AppProgramName"},
        {"1D000000-0000-4000-8000-000000000004", [](json& d) { Master(d)["AppVersioneStr"] = "3\n\x1b[2J"; },
         "AppVersioneStr"},
    };
    // Each answer is a copy of the sample with one change, so only that field can cause its
    // refusal.
    for (const auto& c : cases) {
        json answer = sample;
        c.Change(answer);
        WriteFile(answers + "/" + c.Id + ".json", answer.dump(2));
    }
    // An untouched answer is taken as it is.
    const std::string good = "1D000000-0000-4000-8000-0000000000FF";
    WriteFile(answers + "/" + good + ".json", sample.dump(2));
    TSetupServiceOptions options;
    options.DescriptorsDir = answers;
    TSetupServiceFixture service(options);
    // The untouched answer is fetched first. A refusal below is then due to the change, not to an
    // unreachable or misconfigured service.
    EXPECT_EQ(TRESTConnect::GetInfoSetupList(good, 0)->Count(), 1u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        try {
            // Any EAcException is accepted, as long as its message names the field. A call that
            // returns ends in ADD_FAILURE.
            TRESTConnect::GetInfoSetupList(c.Id, 0);
            ADD_FAILURE() << "the answer was taken";
        } catch (const EAcException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.Field + "\""), std::string::npos) << e.what();
        }
    }
}

// A relative ORVOSTORE_ROOT would move every system location below the folder the setup runs
// in: the start ends with 1 and a message, and nothing is made there.
TEST_F(HostileDescriptor, ARelativeSystemRootIsRefused)
{
    fs::create_directories(TestTmp() + "/run");
    // The sample descriptor is valid, so only the relative root can cause the refusal.
    const std::string setup = PackSetupCopy(SampleDescriptorText(), "relative-root");
    const std::string cwd = TestTmp() + "/cwd";
    fs::create_directories(cwd);
    Platform::TSpawnOptions options;
    options.CaptureOutput = true;
    // The relative root would resolve below this working folder. The final is_empty check shows
    // that nothing was created there.
    options.WorkingFolder = cwd;
    options.ExtraEnvironment = {"ORVOSTORE_ROOT=relative/root"};
    const auto run = Platform::Spawn({setup, "-SILENTMODE"}, options);
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    // The message quotes the rejected value exactly as it was given.
    EXPECT_NE(run.Output.find("ORVOSTORE_ROOT deve essere un percorso assoluto: \"relative/root\""), std::string::npos)
        << run.Output;
    EXPECT_TRUE(fs::is_empty(cwd));
}
