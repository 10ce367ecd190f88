/*
 * Checks the setup log: the step table's names and which steps are reported, and how an entry's
 * fields are built and joined into one semicolon-separated line ending in CR LF. It also covers
 * appending from one or many threads, the fallback file used when the log is locked, and working
 * folder names derived from the master application. The fixture fills the shared start-up context
 * with a fixed master application and identifiers before each test and resets it after. Every
 * expected path and field below follows from those values.
 */
#include "Session/JobContext.h"
#include "Session/SetupLog.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"

#include "Fixtures/TestEnvironment.h"
#include "Startup/StartupFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

class SetupLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting from a blank context keeps switches or lists left by another test from changing
        // the folder names.
        Startup() = TStartupContext();
        auto& ctx = Startup();
        ctx.ExecutableFile = "/opt/setups/calc-setup";
        ctx.MasterApp.IDLicenza = "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B";
        ctx.MasterApp.ProgramName = "Calc";
        ctx.MasterApp.ProgramType = "PRO";
        ctx.MasterApp.VersioneStr = "9.00d";
        ctx.MasterApp.Versione = 9.5;
        ctx.MasterApp.LngExt = "IT";
        ctx.MasterApp.Nome = "CalcPRO_IT";
        ctx.MasterApp.Id_RilascioOrvoStore = 11516;
        ctx.MasterApp.IdProvider = "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF";
        // Keeping a copy of the master at start lets a later test change only the current master
        // and see which folders follow which copy.
        ctx.MasterAppAtStart = ctx.MasterApp;
        ctx.IdLocalMachine = "{11111111-2222-3333-4444-555555555555}";
        ctx.IdCurrentUser = "{66666666-7777-8888-9999-AAAAAAAAAAAA}";
    }
    void TearDown() override { Startup() = TStartupContext(); }

    // Splits a log file on CR LF. A missing file gives no lines, and any text after the last CR LF
    // fails the check, because every entry must end its own line.
    static std::vector<std::string> Lines(const std::string& file)
    {
        std::vector<std::string> lines;
        std::string text = fs::exists(file) ? OrvoTest::ReadFile(file) : "";
        std::size_t start = 0, pos;
        while ((pos = text.find("\r\n", start)) != std::string::npos) {
            lines.push_back(text.substr(start, pos - start));
            start = pos + 2;
        }
        EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
        return lines;
    }
};

} // namespace

TEST_F(SetupLog, StepTableNamesAndReporting)
{
    // Codes outside the table, such as 42 or 65535, get an empty name and are not reported.
    struct Case { int code; const char* name; bool reported; };
    const Case cases[] = {
        {0, "stlgStartSetup", true},   {100, "stlgStartTempCopy", false}, {401, "stlgExtractResource", false},
        {451, "stlgExistsWebSetup", true}, {1100, "stlgSvnDownLoad", true}, {1620, "stlgInError", true},
        {1700, "stlgEndSetup", true},  {1400, "stlgSyncInstalled", false}, {42, "", false}, {65535, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetStepLogName(c.code), c.name) << c.code;
        EXPECT_EQ(IsStepLogReported(c.code), c.reported) << c.code;
    }
}

TEST_F(SetupLog, LineHoldsTheFieldsInOrder)
{
    // The numbers come out in the line as minutes and size: 125/60 gives 2.08', 60/60 gives 1.00'
    // Dwn, and 1048576 bytes gives 1.0 MB.
    const TLogSetup entry = MakeLogEntry(600, " Calc ", "boom", 7, 10, 125, 60, 1048576);
    // The braces around the context's IdLocalMachine are dropped in the entry.
    EXPECT_EQ(entry.IDLocalMachine, "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(entry.Info, "stlgAppRun  Calc"); // the joined text is trimmed, not the caller's
    std::tm when{};
    // tm_mon counts from zero, so 11 prints as month 12 in the day/month/year stamp.
    when.tm_year = 2026 - 1900, when.tm_mon = 11, when.tm_mday = 3, when.tm_hour = 9, when.tm_min = 5, when.tm_sec = 7;
    const std::string line = FormatLogLine(entry, std::mktime(&when));
    EXPECT_EQ(line,
              "03/12/2026 09:05:07; 6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B; A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF; "
              "11111111-2222-3333-4444-555555555555; 66666666-7777-8888-9999-AAAAAAAAAAAA; 11516; calc-setup; "
              "1.8.8.4; tpsetupWeb; stlgAppRun  Calc; Calc; PRO; 9.5; 9.00d; IT; CalcPRO_IT; stlgAppRun; "
              "sncopInstall; 2.08'; 1.00' Dwn; 1.0 MB (1048576 byte); boom");
}

TEST_F(SetupLog, EntriesAppendAndErrorsStayOnOneLine)
{
    // Code 42 has no step name, so the info field is only the caller's text, trimmed.
    WriteLog(42, "  only the caller's text  ");
    // CR LF, CR and LF each become a space and a semicolon becomes a comma, so the message can
    // neither break the line nor add a field. The prefix and message are joined with ': ', and the
    // entry is logged under stlgInError.
    WriteLogError("[LOAD_STATE] - ", "line one\r\nline two\rthree\nfour; five", 1);
    const auto lines = Lines(StartupLogFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("; only the caller's text; "), std::string::npos);
    EXPECT_NE(lines[1].find("; [LOAD_STATE] - : line one line two three four, five"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("; stlgInError; "), std::string::npos);
}

TEST_F(SetupLog, LockedLogFileSendsTheEntryToTheFallback)
{
    WriteLog(stlgStartSetup, "first");
    int fd = open(StartupLogFile().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // While another descriptor holds the exclusive lock, the next write goes to the fallback file,
    // so the main log keeps its single line.
    ASSERT_EQ(flock(fd, LOCK_EX), 0); // another program holds the log
    WriteLog(stlgInitLg, "second");
    flock(fd, LOCK_UN);
    close(fd);
    EXPECT_EQ(Lines(StartupLogFile()).size(), 1u);
    ASSERT_EQ(Lines(StartupFallbackLogFile()).size(), 1u);
    EXPECT_NE(Lines(StartupFallbackLogFile())[0].find("stlgInitLg second"), std::string::npos);
    // The fallback file is in the same Log folder, named after the program with the .aclog2
    // extension.
    EXPECT_EQ(StartupFallbackLogFile(), OrvoTest::TestTmp() + "/~OrvoStoreSetup/Log/Calc.aclog2");
}

TEST_F(SetupLog, ManyThreadsLoseNoEntry)
{
    // Each worker logs for the run it was handed, as a job's worker does.
    const auto context = TakeJobContext();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, context] {
            const TJobContextScope scope(context);
            for (int i = 0; i < 25; ++i)
                WriteLog(900, "thread " + std::to_string(t) + " entry " + std::to_string(i));
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(Lines(StartupLogFile()).size(), 100u);
}

TEST_F(SetupLog, FolderNamesFollowTypeAndRelease)
{
    const std::string area = OrvoTest::TestTmp() + "/~OrvoStoreSetup/";
    // 0_11516 joins a number chosen by the command line (0 here, 50 under -CREATEBOOT below) with
    // the release id; asking for the resource folder also creates it.
    EXPECT_EQ(StartupResourceSetupDir(), area + "Resource/0_11516/");
    EXPECT_TRUE(fs::is_directory(area + "Resource/0_11516"));
    EXPECT_EQ(StartupCacheSetupDir(), area + "Cache/0_11516/");
    EXPECT_EQ(StartupSvnConfigDir(), area + "Resource/0_11516/.config/");
    // The start marker is the executable's file name followed by the master's IDLicenza, in the
    // Resource folder.
    EXPECT_EQ(GetStartMarkerFile(), area + "Resource/calc-setup6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(StartupSetupPath(), "/opt/setups/");
    EXPECT_EQ(StartupBootPath(), "/opt/setups/");

    auto& ctx = Startup();
    // The cache folder follows the current master, giving 50_12000, while the resource folder
    // keeps the release at start, giving 50_11516.
    ctx.MasterApp.Id_RilascioOrvoStore = 12000; // the chooser changed the master
    // With -CREATEBOOT the first argument becomes the setup path and the boot path moves to
    // SETUP/Calc under the install root. Adding -CREATEMASTER brings it back to the executable's
    // folder.
    ctx.CommandLine = TCommandLine({"/media/cd/", "-CREATEBOOT", "{1ECC418F-F354-4A02-9808-70D08D7AF70F}"});
    EXPECT_EQ(StartupCacheSetupDir(), area + "Cache/50_12000/");
    EXPECT_EQ(StartupResourceSetupDir(), area + "Resource/50_11516/");
    EXPECT_EQ(StartupSetupPath(), "/media/cd/");
    EXPECT_EQ(StartupBootPath(), OrvoTest::TestRoot() + "/opt/Orvo/SETUP/Calc/");
    ctx.CommandLine = TCommandLine({"-CREATEBOOT", "-CREATEMASTER"});
    EXPECT_EQ(StartupBootPath(), "/opt/setups/");
    EXPECT_EQ(GetConfigStoreFile(), OrvoTest::TestRoot() + "/opt/Orvo/_ConfigStore/Config.ini");
}
