#include "Utils/SystemQueries.h"

#include "Platform/Process.h"
#include "Platform/Screen.h"
#include "Platform/SystemInfo.h"
#include "Platform/SystemPaths.h"

#include "Base/Exceptions.h"

#include "Fixtures/RunTool.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace OrvoStore;
using namespace OrvoTest;

namespace {

// Puts the force-connection flag and the monitor provider back however a test ends.
struct TRestoreGlobals {
    // Runs at scope exit, including after a failed ASSERT, so the next test starts with no forced
    // connection and with the monitor provider cleared.
    ~TRestoreGlobals()
    {
        SetForceConnection(false);
        Platform::SetMonitorProvider(nullptr);
    }
};

// Fixes width and height so that DPI is the only field that differs between monitors, which is the
// only one AllMonitorsAt96Dpi is checked against.
Platform::TMonitorDescription MonitorAt(std::uint32_t dpi)
{
    Platform::TMonitorDescription m;
    m.Width = 1920;
    m.Height = 1080;
    m.DPI = dpi;
    return m;
}

} // namespace

// Each row pairs a code with the numeric ids that must map to it; the closing row holds ids, 0
// among them, outside every group, for which the fallback must come back.
TEST(SystemQueries, LanguageCodeTable)
{
    struct Row {
        const char* code;
        std::vector<std::uint32_t> ids;
    } table[] = {
        {"IT", {0x410, 0x810}},
        {"EN", {0xC09, 0x1009, 0x2409, 0x4009, 0x1809, 0x2009, 0x4409, 0x1409, 0x3409, 0x4809, 0x1C09,
                0x2C09, 0x809, 0x409, 0x3009}},
        {"FR", {0x80C, 0xC0C, 0x40C, 0x140C, 0x180C, 0x100C}},
        {"DE", {0xC07, 0x407, 0x1407, 0x1007, 0x807}},
        {"ES", {0x2C0A, 0x400A, 0x340A, 0x240A, 0x140A, 0x1C0A, 0x300A, 0x440A, 0x100A, 0x480A, 0x80A,
                0x4C0A, 0x180A, 0x3C0A, 0x280A, 0x500A, 0xC0A, 0x40A, 0x540A, 0x380A, 0x200A}},
        {"PTB", {0x416, 0x816}},
        // Not listed: English.
        {"EN", {0x0, 0x413, 0x411, 0x2809, 0x3C09, 0x1010, 0x40B, 0x4C0C, 0x1807}},
    };
    // Every id is checked on its own, and a failing one is printed in hex to match the table.
    for (const Row& row : table)
        for (std::uint32_t id : row.ids)
            EXPECT_EQ(LanguageCodeOfId(id), row.code) << std::hex << id;
}

TEST(SystemQueries, SystemLanguageCodeFromTheLocale)
{
    struct Case {
        const char* lang;
        const char* code;
    } cases[] = {
        {"it_IT.UTF-8", "IT"}, {"it_CH.UTF-8", "IT"}, {"en_GB.UTF-8", "EN"}, {"fr_CA.UTF-8", "FR"},
        {"de_AT.UTF-8", "DE"}, {"es_MX.UTF-8", "ES"}, {"pt_BR.UTF-8", "PTB"}, {"pt_PT.UTF-8", "PTB"},
        {"nl_NL.UTF-8", "EN"}, {"C.UTF-8", "EN"},
    };
    // LC_ALL and LC_MESSAGES are unset for the whole loop so that LANG alone decides; only LANG
    // changes per case.
    TScopedEnv all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt);
    for (const Case& c : cases) {
        TScopedEnv lang("LANG", std::string(c.lang));
        // The region part is ignored (it_CH gives IT, pt_PT gives PTB), and a language with no
        // code of its own, such as nl or the C locale, gives EN.
        EXPECT_EQ(SystemLanguageCode(), c.code) << c.lang;
    }
}

TEST(SystemQueries, FoldersStandInForTheWindowsOnes)
{
    // The Windows temporary folder and system drive map to folders under the test tree, each
    // ending in a slash.
    EXPECT_EQ(TempFolder(), TestTmp() + "/");
    EXPECT_EQ(WindowsDrive(), TestRoot() + "/opt/");

    const std::string user = Platform::UserName();
    ASSERT_FALSE(user.empty());
    {
        // With HOME at /home/<user>, UsersFolder drops the user's own folder and keeps its parent.
        TScopedEnv home("HOME", "/home/" + user);
        EXPECT_EQ(UsersFolder(), "/home/");
        EXPECT_TRUE(IsInUsersFolder("/home/someone/Documents/file.txt"));
        // The check ignores case, as the upper-case /HOME/ shows.
        EXPECT_TRUE(IsInUsersFolder("/HOME/someone/"));
        EXPECT_FALSE(IsInUsersFolder("/opt/Orvo/Calc/"));
    }
    {
        // Only the folder named after the user goes; names that merely contain it stay.
        TScopedEnv home("HOME", "/srv/x" + user + "x/" + user + "/");
        // For user bob, HOME /srv/xbobx/bob/ gives /srv/xbobx/: the trailing slash is tolerated
        // and only the last component equal to the name is cut.
        EXPECT_EQ(UsersFolder(), "/srv/x" + user + "x/");
    }
}

TEST(SystemQueries, ShortToLongFileNameResolvesLinksAndDots)
{
    // canonical resolves any link in the temporary folder's own path, so results are compared
    // against the real location.
    const std::string real = fs::canonical(TestTmp()).string();
    fs::create_directories(real + "/Programmi/Calc");
    WriteFile(real + "/Programmi/Calc/calc.ini", "x");
    // prog is a link to Programmi; the call must follow it and also fold the . and .. steps.
    fs::create_directory_symlink(real + "/Programmi", real + "/prog");
    EXPECT_EQ(ShortToLongFileName(TestTmp() + "/prog/./Calc/../Calc/calc.ini"), real + "/Programmi/Calc/calc.ini");
    // A folder comes back without its trailing slash, even when the input had one.
    EXPECT_EQ(ShortToLongFileName(TestTmp() + "/prog/"), real + "/Programmi");
    // A missing path, a path going through a regular file, and the empty string must each throw
    // EConvertError with this fixed message; reaching ADD_FAILURE means no exception was thrown.
    for (const std::string& bad : {TestTmp() + "/missing", TestTmp() + "/prog/Calc/calc.ini/x", std::string()}) {
        try {
            ShortToLongFileName(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Error ShortToLongFileName") << bad;
        }
    }
}

TEST(SystemQueries, LastErrorTextNamesTheNumberAndTheSystemMessage)
{
    // Setting errno by hand shows that LastErrorText reads the current errno and formats it as
    // [number] followed by strerror's text.
    errno = ENOENT;
    EXPECT_EQ(LastErrorText(), "[" + std::to_string(ENOENT) + "] " + std::strerror(ENOENT));
    // A real failure of the system, read right after it.
    ASSERT_EQ(::rmdir((TestTmp() + "/none").c_str()), -1);
    // rmdir on a missing folder leaves ENOENT in errno, which is 2 on Linux, so the number must be
    // printed in decimal.
    EXPECT_EQ(LastErrorText(), std::string("[2] ") + std::strerror(ENOENT));
}

TEST(SystemQueries, DiskQueries)
{
    // Starts at a value that neither outcome produces, so the success check proves the call wrote
    // a positive size and each failure must overwrite it with -1.
    std::int64_t bytes = 123;
    EXPECT_TRUE(DiskFreeSpace(TestTmp(), bytes));
    EXPECT_GT(bytes, 0);
    EXPECT_FALSE(DiskFreeSpace(TestTmp() + "/missing", bytes));
    EXPECT_EQ(bytes, -1);

    // An empty folder name is no folder: never taken for the root.
    EXPECT_FALSE(DiskFreeSpace("", bytes));
    EXPECT_EQ(bytes, -1);
    EXPECT_FALSE(IsDriveRoot(""));
    EXPECT_TRUE(IsDriveRoot("/"));
    // /proc counts as a root because it is a mount point of its own, while /proc/self lies inside
    // that mount and an ordinary temporary folder lies inside another.
    EXPECT_TRUE(IsDriveRoot("/proc"));
    EXPECT_FALSE(IsDriveRoot(TestTmp()));
    EXPECT_FALSE(IsDriveRoot("/proc/self"));
}

// The Windows version queries give fixed answers: index 0, no service pack, Windows 10 or later
// and neither NT 5.1 nor 5.2; the 64-bit text and the OS name come from the platform layer.
TEST(SystemQueries, VersionAnswersLetEveryCheckPass)
{
    EXPECT_EQ(WindowsVersionIndex(), 0);
    EXPECT_EQ(ServicePackNumber(), 0);
    EXPECT_TRUE(IsWin10OrLater());
    EXPECT_FALSE(IsWinNT51());
    EXPECT_FALSE(IsWinNT52());
    EXPECT_EQ(Is64BitWindowsText(), Platform::Is64BitSystem() ? "TRUE" : "FALSE");
    EXPECT_EQ(OsVersionText(), Platform::OsPrettyName());
}

TEST(SystemQueries, AllMonitorsAt96Dpi)
{
    TRestoreGlobals restore;
    int count = -1;
    EXPECT_TRUE(AllMonitorsAt96Dpi(count)); // no display: no monitor, nothing to stretch for
    EXPECT_EQ(count, 0);

    // A replaced provider fixes the monitor list; count reports every monitor even when the answer
    // is false.
    Platform::SetMonitorProvider([] { return std::vector{MonitorAt(96), MonitorAt(96)}; });
    EXPECT_TRUE(AllMonitorsAt96Dpi(count));
    EXPECT_EQ(count, 2);

    Platform::SetMonitorProvider([] { return std::vector{MonitorAt(96), MonitorAt(120)}; });
    EXPECT_FALSE(AllMonitorsAt96Dpi(count));
    EXPECT_EQ(count, 2);

    // A provider that throws must turn into a false answer rather than let the exception out.
    Platform::SetMonitorProvider([]() -> std::vector<Platform::TMonitorDescription> {
        throw std::runtime_error("no display");
    });
    EXPECT_FALSE(AllMonitorsAt96Dpi(count));
}

TEST(SystemQueries, ForcedConnectionAnswersWithoutAsking)
{
    TRestoreGlobals restore;
    // With the flag set, ConnectedOrCancel returns true without calling its callback; the flag
    // captured by the lambda shows that no question was asked.
    SetForceConnection(true);
    EXPECT_TRUE(IsForceConnection());
    EXPECT_TRUE(IsInternetConnected());
    bool called = false;
    EXPECT_TRUE(ConnectedOrCancel([&](bool&, TOpCancel&, const std::exception*) { called = true; }));
    EXPECT_FALSE(called);
    SetForceConnection(false);
    EXPECT_FALSE(IsForceConnection());
}

// Runs in a network namespace of its own with only a loopback interface (started by the test
// below), where the system reports no connection. Tests named ChildOnly* are left out of ctest's
// list (Tests/CMakeLists.txt) and run only as such children.
TEST(SystemQueries, ChildOnlyWithoutNetwork)
{
    // Only the parent test sets this variable, so in an ordinary run this test skips instead of
    // failing on a host that has a network.
    if (!std::getenv("ORVO_TEST_NO_NETWORK"))
        GTEST_SKIP() << "runs only inside the isolated network of ConnectionStateComesFromTheSystem";
    TRestoreGlobals restore;
    EXPECT_FALSE(Platform::HasNetworkConnection());
    EXPECT_FALSE(IsInternetConnected());

    bool seenCancel = false;
    TOpCancel seenOp = TOpCancel::opcNone;
    // A non-null marker, so the check below proves that the callback was given nullptr rather than
    // never writing the pointer.
    const std::exception* seenError = reinterpret_cast<const std::exception*>(1);
    // Without a connection the callback receives cancel set, the reason opcNoConnected and no
    // exception, and ConnectedOrCancel returns false.
    EXPECT_FALSE(ConnectedOrCancel([&](bool& cancel, TOpCancel& op, const std::exception* e) {
        seenCancel = cancel;
        seenOp = op;
        seenError = e;
    }));
    EXPECT_TRUE(seenCancel);
    EXPECT_EQ(seenOp, TOpCancel::opcNoConnected);
    EXPECT_EQ(seenError, nullptr);

    // "-FORCECONNECTION" answers true even here.
    SetForceConnection(true);
    EXPECT_TRUE(IsInternetConnected());
    // A null callback is accepted when the forced flag makes the answer true.
    EXPECT_TRUE(ConnectedOrCancel(nullptr));
}

TEST(SystemQueries, ConnectionStateComesFromTheSystem)
{
    // A network namespace of its own: directly with root's rights, else inside a user namespace.
    const std::vector<std::vector<std::string>> isolations = {
        {"unshare", "--net"}, {"unshare", "--user", "--map-root-user", "--net"}};
    std::string tried;
    for (const auto& isolation : isolations) {
        // Running true under each isolation first finds out whether unshare works here; the output
        // of each failed attempt is kept for the skip message.
        std::vector<std::string> probe = isolation;
        probe.push_back("true");
        const TToolResult canIsolate = RunTool(probe);
        if (canIsolate.ExitCode != 0) {
            tried += canIsolate.Output;
            continue;
        }
        // The child runs only the named test with ORVO_TEST_NO_NETWORK=1, and success needs both
        // exit code 0 and gtest's "1 test" passed summary, so a child that skipped or ran nothing
        // fails here.
        const TToolResult run =
            RunTestsInChild(isolation, "SystemQueries.ChildOnlyWithoutNetwork", {"ORVO_TEST_NO_NETWORK=1"});
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
        // The first isolation that can be set up decides; the user-namespace form is tried only
        // when plain unshare fails.
        return;
    }
    GTEST_SKIP() << "no network namespace can be made here (unshare): " << tried;
}
