/*
 * Checks the platform front end, power requests and the monitor query. DefaultButton maps message
 * box flags to the answer of the default button; with no front end set, CurrentFrontEnd prints the
 * message to standard error, returns that default and refuses folder browsing. TKeepAwake and
 * RequestRestart are checked once under a redirected system root, where they only append lines to
 * power-requests.log in MachineStateFolder, and once with ORVOSTORE_ROOT unset, where a
 * systemd-inhibit script placed first in PATH shows the real inhibitor. QueryMonitors returns what
 * the installed provider returns, and nothing without one.
 */
#include "Platform/FrontEnd.h"
#include "Platform/Power.h"
#include "Platform/Screen.h"
#include "Platform/SystemPaths.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using namespace OrvoStore::Platform;
using namespace OrvoTest;

namespace {

std::vector<std::string> RequestLines()
{
    // A log not yet written yields an empty list rather than an error.
    const std::string log = MachineStateFolder() + "power-requests.log";
    std::vector<std::string> lines;
    if (!fs::exists(log))
        return lines;
    std::istringstream in(ReadFile(log));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size check comes first so the unsigned start position never wraps below zero; text "ab"
    // with tail "abc" returns false at once.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(FrontEnd, DefaultButtonOfEachFlagSet)
{
    struct Case {
        unsigned flags;
        int button;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // no third button: the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultButton(c.flags), c.button) << std::hex << c.flags;
}

TEST(FrontEnd, ConsolePrintsTheMessageAndAnswersTheDefault)
{
    // Clearing the front end makes CurrentFrontEnd use the console one, which prints instead of
    // asking.
    SetFrontEnd(nullptr);
    testing::internal::CaptureStderr();
    const int answer = CurrentFrontEnd().ShowMessageBox("Vuoi continuare?", "INFORMAZIONE",
                                                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    const std::string printed = testing::internal::GetCapturedStderr();
    // MB_DEFBUTTON2 on a Yes/No box makes the second button, IDNO, the answer.
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(printed.find("INFORMAZIONE"), std::string::npos);
    EXPECT_NE(printed.find("Vuoi continuare?"), std::string::npos);
    std::string folder = "/start";
    EXPECT_FALSE(CurrentFrontEnd().BrowseFolder("Seleziona", folder));
}

TEST(Power, UnderARedirectedRootRequestsAreOnlyRecorded)
{
    ASSERT_TRUE(IsSystemRootRedirected());
    {
        TKeepAwake awake;
        const auto lines = RequestLines();
        // While the TKeepAwake lives the log holds only its begin line; the end line comes from
        // the destructor.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(EndsWith(lines[0], " keep-awake begin")) << lines[0];
    }
    EXPECT_TRUE(RequestRestart());
    const auto lines = RequestLines();
    // Three lines in order: begin from the constructor, end from the destructor, then the restart
    // request, which names this process's pid.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(EndsWith(lines[1], " keep-awake end")) << lines[1];
    EXPECT_TRUE(EndsWith(lines[2], " restart")) << lines[2];
    EXPECT_NE(lines[2].find("pid " + std::to_string(getpid())), std::string::npos);
}

TEST(Power, KeepAwakeHoldsAnInhibitorUntilItEnds)
{
    // A stand-in systemd-inhibit early in PATH records its arguments, runs the command it is
    // given (which holds the inhibitor) and notes when that command ends.
    const std::string bin = TestDir() + "/fake-bin";
    const std::string record = TestTmp() + "/inhibit.txt";
    // The script writes its arguments to a .part file and renames it, so WaitUntil never sees a
    // half-written record; shift 4 drops the first four arguments, runs the rest as the held
    // command, and appends released when it returns.
    WriteFile(bin + "/systemd-inhibit", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record + ".part\"\n"
                                        "mv \"" + record + ".part\" \"" + record + "\"\n"
                                        "shift 4\n\"$@\"\necho released >> \"" + record + "\"\n");
    fs::permissions(bin + "/systemd-inhibit", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    TScopedEnv pathEnv("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    const std::string requestLog = MachineStateFolder() + "power-requests.log";
    // With ORVOSTORE_ROOT unset the root is not redirected, so TKeepAwake runs systemd-inhibit,
    // found first in PATH as the script above.
    TScopedEnv root("ORVOSTORE_ROOT", std::nullopt); // the real request, not the record
    {
        TKeepAwake awake;
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(record); }));
        const std::string held = ReadFile(record);
        EXPECT_NE(held.find("--what=sleep:idle\n"), std::string::npos) << held;
        EXPECT_NE(held.find("--mode=block\n"), std::string::npos) << held;
        // The held command still runs while awake lives, so released must not be recorded yet.
        EXPECT_EQ(held.find("released"), std::string::npos) << "released too early";
    }
    // The destructor waits for the inhibitor to end.
    EXPECT_NE(ReadFile(record).find("released\n"), std::string::npos);
    // Without a redirected root nothing is written to the request log.
    EXPECT_FALSE(fs::exists(requestLog));
}

TEST(Screen, NoMonitorsWithoutAProvider)
{
    SetMonitorProvider(nullptr);
    EXPECT_TRUE(QueryMonitors().empty());
    SetMonitorProvider([] {
        TMonitorDescription m;
        m.Width = 1920;
        m.Height = 1080;
        m.DPI = 96;
        m.Name = "Monitor";
        // QueryMonitors returns the provider's list as given, here two equal entries.
        return std::vector<TMonitorDescription>{m, m};
    });
    const auto monitors = QueryMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[1].Width, 1920u);
    // Resetting to null restores the empty result, so later tests see no monitors.
    SetMonitorProvider(nullptr);
    EXPECT_TRUE(QueryMonitors().empty());
}
