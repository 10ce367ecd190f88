// The setup program started as a user starts it: a packed copy of orvostore-setup run in a
// private ORVOSTORE_ROOT and TMPDIR, with the setup service stand-in receiving the reports.
#include "Descriptor/AcResourceStream.h"
#include "Platform/Process.h"
#include "Platform/Registry.h"

#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <unistd.h>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

const std::string kSetupId = "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B";

std::string SampleDescriptor()
{
    return OrvoTest::ReadFile(std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/descriptors/calc_setup.json");
}

// Writes a setup executable carrying `descriptorText` and answers its path.
std::string PackSetup(const std::string& descriptorText, const std::string& name = "calc-setup")
{
    const std::string folder = OrvoTest::TestDir() + "/setup/";
    fs::create_directories(folder);
    TAcInfoLicenza holder;
    holder.FDataJson = descriptorText;
    holder.SaveResFileCopy(ORVOSTORE_SETUP_EXE, folder + name);
    return folder + name;
}

std::string TempArea() { return OrvoTest::TestTmp() + "/~OrvoStoreSetup/"; }

struct TLoggedStep {
    int Code;
    std::string Info;
};

// The step codes and info texts of the log lines written by the program file `fileName` (7th
// field).
std::vector<TLoggedStep> LoggedEntries(const std::string& logFile, const std::string& fileName)
{
    std::vector<TLoggedStep> steps;
    std::ifstream in(logFile);
    std::string line;
    static const std::map<std::string, int> codes = {
        {"stlgStartSetup", 0}, {"stlgStartTempCopy", 100}, {"stlgInitLg", 200}, {"stlgRunTempCopy", 300},
        {"stlgExportLib", 400}, {"stlgExtractResource", 401}};
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0, pos;
        while ((pos = line.find("; ", start)) != std::string::npos) {
            fields.push_back(line.substr(start, pos - start));
            start = pos + 2;
        }
        fields.push_back(line.substr(start));
        EXPECT_EQ(fields.size(), 22u) << line;
        if (fields.size() < 17 || fields[6] != fileName)
            continue;
        auto it = codes.find(fields[16]);
        if (it != codes.end())
            steps.push_back({it->second, fields[9]});
    }
    return steps;
}

std::vector<int> LoggedSteps(const std::string& logFile, const std::string& fileName)
{
    std::vector<int> codes;
    for (const auto& step : LoggedEntries(logFile, fileName))
        codes.push_back(step.Code);
    return codes;
}

std::string ResourceSetupDir() { return OrvoTest::TestTmp() + "/~OrvoStoreSetup/Resource/0_11516/"; }

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

class SetupProcess : public ::testing::Test {
protected:
    OrvoTest::TScopedEnv FRuntime{"XDG_RUNTIME_DIR", OrvoTest::TestTmp()};
};

} // namespace

TEST_F(SetupProcess, RelaunchesAsTemporaryCopyAndLogsBothProcesses)
{
    OrvoTest::TSetupServiceFixture service;
    const std::string setup = PackSetup(SampleDescriptor());
    Platform::TSpawnOptions options;
    options.CaptureOutput = true;
    // Standard input is empty: the console's question before the start is answered "no", so
    // only the start-up runs.
    const auto run = Platform::Spawn({setup, "-FORCECONNECTION"}, options);
    ASSERT_TRUE(run.Started);
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_NE(run.Output.find("Operazione non avviata."), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Calc"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Cartella di installazione: " + OrvoTest::TestRoot() + "/opt/Orvo/"),
              std::string::npos) << run.Output;

    const std::string log = TempArea() + "Log/Calc.aclog";
    ASSERT_TRUE(fs::exists(log));
    EXPECT_EQ(LoggedSteps(log, "calc-setup"), (std::vector<int>{0, 200, 300, 100, 200, 401, 400}));
    // The temporary copy unpacked the notification library it carries.
    for (const auto& step : LoggedEntries(log, "calc-setup")) {
        if (step.Code == 401) {
            EXPECT_EQ(step.Info, "stlgExtractResource QorbSetupLib");
        }
    }

    // The reports: only the reported step (the start), with the service's credentials.
    auto requests = service.Requests();
    // Besides the start, the setup's own end (cancelled before it started) may be reported.
    std::erase_if(requests, [](const auto& r) {
        for (const auto& [name, value] : r.Params)
            if (name == "Stato")
                return value != "0";
        return false;
    });
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path, "/OrvoStoreSetup/REST/v4/SetLogSetup/" + kSetupId);
    EXPECT_EQ(requests[0].Authorization, service.ExpectedAuthorization());
    std::map<std::string, std::string> params(requests[0].Params.begin(), requests[0].Params.end());
    EXPECT_EQ(params["Stato"], "0");
    EXPECT_EQ(params["AppProgramName"], "Calc");
    EXPECT_NE(params["Info"].find("stlgStartSetup [tpsetupWeb]"), std::string::npos);

    // Identifiers were made and kept; the start marker and the unpacked folder are gone.
    std::string id;
    EXPECT_TRUE(Platform::RegReadString(Platform::TRegRoot::HKLM, "SOFTWARE\\Orvo\\ServiziWeb", "IdLocalMachine", 512, id));
    EXPECT_EQ(id.size(), 38u);
    EXPECT_FALSE(fs::exists(TempArea() + "Resource/calc-setup" + kSetupId));
    EXPECT_FALSE(fs::exists(TempArea() + "Resource/0_11516/calc-setup"));
    EXPECT_FALSE(fs::exists(ResourceSetupDir() + "QorbSetupLib.so"));
}

TEST_F(SetupProcess, SecondStartBringsTheRunningSetupForwardAndOtherSetupsRunIndependently)
{
    const std::string setup = PackSetup(SampleDescriptor());
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    Platform::TSpawnOptions options;
    options.Wait = false;
    options.Reap = false;
    options.StdinFd = input[0];
    options.DiscardOutput = true;
    const auto first = Platform::Spawn({setup}, options);
    close(input[0]);
    ASSERT_TRUE(first.Started);

    // The temporary copy runs from the resource sub-folder of this setup.
    const std::string copy = TempArea() + "Resource/0_11516/calc-setup";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(copy) && Platform::IsFileMappedByProcess(copy); }, 20000));
    const std::string log = TempArea() + "Log/Calc.aclog";
    ASSERT_TRUE(WaitFor([&] {
        auto steps = LoggedSteps(log, "calc-setup");
        return std::find(steps.begin(), steps.end(), 400) != steps.end();
    }, 20000));
    const auto linesBefore = LoggedSteps(log, "calc-setup").size();

    // While the copy runs, the notification library lies unpacked in its resource sub-folder
    // (the archive itself is gone), byte for byte the built one.
    EXPECT_EQ(OrvoTest::ReadFile(ResourceSetupDir() + "QorbSetupLib.so"), OrvoTest::ReadFile(ORVOSTORE_NOTIFY_LIB));
    EXPECT_FALSE(fs::exists(ResourceSetupDir() + "QorbSetupLib"));

    // Without the start marker only the running window can stop the second start.
    fs::remove(TempArea() + "Resource/calc-setup" + kSetupId);
    Platform::TSpawnOptions quiet;
    quiet.CaptureOutput = true;
    const auto second = Platform::Spawn({setup}, quiet);
    EXPECT_EQ(second.ExitCode, 3) << second.Output;
    EXPECT_EQ(second.Output, "Il setup è già in esecuzione.\n");
    EXPECT_EQ(LoggedSteps(log, "calc-setup").size(), linesBefore); // ended before logging

    // Another setup identifier is another setup.
    std::string other = SampleDescriptor();
    other = std::regex_replace(other, std::regex(kSetupId), "0D0D0D0D-1111-4222-8333-444444444444");
    other = std::regex_replace(other, std::regex("\"AppProgramName\": \"Calc\""), "\"AppProgramName\": \"Other\"");
    const std::string otherSetup = PackSetup(other, "other-setup");
    const auto independent = Platform::Spawn({otherSetup}, quiet);
    EXPECT_EQ(independent.ExitCode, 1) << independent.Output; // not started: no answer on its input
    EXPECT_NE(independent.Output.find("Cartella di installazione"), std::string::npos) << independent.Output;
    EXPECT_FALSE(LoggedSteps(TempArea() + "Log/Other.aclog", "other-setup").empty());

    close(input[1]); // the user answers nothing: the first setup ends without starting
    EXPECT_EQ(Platform::WaitForProcess(first.Pid), 1);
    // The temporary copy ended: its resource sub-folder with the library went with it.
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(ResourceSetupDir() + "QorbSetupLib.so"); }, 10000));
}

TEST_F(SetupProcess, StartWithinThirtySecondsOfAnotherEndsSayingWhy)
{
    const std::string setup = PackSetup(SampleDescriptor());
    fs::create_directories(TempArea() + "Resource");
    OrvoTest::WriteFile(TempArea() + "Resource/calc-setup" + kSetupId, "");
    Platform::TSpawnOptions quiet;
    quiet.CaptureOutput = true;
    const auto run = Platform::Spawn({setup, "-SILENTMODE"}, quiet);
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Output,
              "Il setup è stato avviato meno di 30 secondi fa. Attendere qualche secondo e riprovare.\n");
    EXPECT_FALSE(fs::exists(TempArea() + "Log/Calc.aclog"));
}

TEST_F(SetupProcess, BadDescriptorsEndTheStartWithTheParserErrorAndWriteNothing)
{
    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        {"not-json", "this is not JSON"},
        {"no-infosetup", R"({"Response": {"GetInfoSetup": {"DipendenzeInterne": []}}, "Result": true, "Msg": null})"},
    };
    for (const auto& c : cases) {
        const std::string setup = PackSetup(c.text, c.name);
        Platform::TSpawnOptions quiet;
        quiet.CaptureOutput = true;
        const auto run = Platform::Spawn({setup, "-SILENTMODE"}, quiet);
        EXPECT_NE(run.ExitCode, 0) << c.name;
        EXPECT_NE(run.Output.find("Error parsing JSON File"), std::string::npos) << c.name << ": " << run.Output;
        EXPECT_FALSE(fs::exists(TempArea())) << c.name;
        EXPECT_FALSE(fs::exists(OrvoTest::TestRoot() + "/var")) << c.name;
    }

    // A damaged resource bundle: the copy cut short in its footer.
    const std::string setup = PackSetup(SampleDescriptor(), "damaged");
    fs::resize_file(setup, fs::file_size(setup) - 3);
    // Before the descriptor names the language, the system's speaks.
    for (const auto& [locale, caption] : {std::pair{"it_IT.UTF-8", "ERRORE"}, std::pair{"de_DE.UTF-8", "FEHLER"}}) {
        Platform::TSpawnOptions quiet;
        quiet.CaptureOutput = true;
        quiet.ExtraEnvironment = {std::string("LC_ALL=") + locale};
        const auto run = Platform::Spawn({setup, "-SILENTMODE"}, quiet);
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_NE(run.Output.find(caption), std::string::npos) << run.Output;
        EXPECT_FALSE(fs::exists(TempArea()));
    }
}

TEST_F(SetupProcess, RebootClearCacheDeletesThisSetupsCacheAndTheResourcesAndEnds)
{
    const std::string setup = PackSetup(SampleDescriptor());
    OrvoTest::WriteFile(TempArea() + "Cache/0_11516/~11516/file.txt", "cached");
    OrvoTest::WriteFile(TempArea() + "Cache/0_99/keep.txt", "another setup's cache");
    OrvoTest::WriteFile(TempArea() + "Resource/0_11516/lib.so", "x");
    Platform::TSpawnOptions quiet;
    quiet.CaptureOutput = true;
    const auto run = Platform::Spawn({setup, "-REBOOTCLEARCACHE"}, quiet);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_FALSE(fs::exists(TempArea() + "Cache/0_11516"));
    EXPECT_FALSE(fs::exists(TempArea() + "Resource"));
    EXPECT_TRUE(fs::exists(TempArea() + "Cache/0_99/keep.txt"));
    EXPECT_FALSE(fs::exists(TempArea() + "Log/Calc.aclog")); // ends before the log starts
}
