/*
 * Checks the platform helpers that read system text: default-route detection over IPv4 and IPv6
 * route tables, mount lookup over mountinfo lines, locale-to-language ids, the pretty OS name and
 * the administrator check. Most cases feed fixed text to the parsers, so they do not depend on the
 * machine. The mount-root, free-space, OS-name, computer-name and administrator checks use this
 * machine. The administrator check relies on the test environment's system root belonging to the
 * process.
 */
#include "Platform/SystemInfo.h"
#include "Platform/SystemPaths.h"

#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"
#include "Fixtures/Undeletable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace OrvoStore::Platform;
using OrvoTest::TScopedEnv;

namespace {

// Column header that the IPv4 route text starts with; the IPv6 text below has no header line.
const char* RouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

} // namespace

TEST(SystemInfo, DefaultRouteNeedsAnUpInterface)
{
    // The first row has a zero destination and a zero mask on eth0; the second row covers only a
    // local network.
    const std::string v4Default = std::string(RouteHeader)
        + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
          "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const std::string v4LocalOnly = std::string(RouteHeader)
        + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    // The destination and mask are zero as in v4Default, but the flags field differs. The case
    // table below expects this row to give no route.
    const std::string v4RejectDefault = std::string(RouteHeader)
        + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n";
    // One IPv6 row with a zero destination and prefix length, routed through eth0.
    const std::string v6Default =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fd000000000000000000000000000001 00000400 00000001 00000000 00000003     eth0\n";
    // What the kernel lists on a machine without IPv6 connectivity: an unreachable default on lo.
    const std::string v6Unreachable =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
    const std::set<std::string> eth0{"eth0"};

    // Each case refers to the route texts above. It also gives the set of interfaces taken as up
    // and whether a default route should be found.
    struct Case {
        const std::string& v4;
        const std::string& v6;
        std::set<std::string> up;
        bool expected;
    } cases[] = {
        {v4Default, "", eth0, true},
        {v4Default, "", {}, false},            // the route's interface is down
        {v4Default, "", {"wlan0"}, false},     // another interface is up, not the route's
        {v4LocalOnly, "", eth0, false},        // no default route
        {v4RejectDefault, "", eth0, false},    // a reject route reaches nothing
        {v4LocalOnly, v6Default, eth0, true},  // IPv6 only
        {v4LocalOnly, v6Unreachable, eth0, false},
        {"", "", eth0, false},
    };
    // Both route texts are printed on failure, so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(HasDefaultRoute(c.v4, c.v6, c.up), c.expected) << c.v4 << c.v6;
}

TEST(SystemInfo, FindsTheMountOfAPath)
{
    // Lines in mountinfo form: the mount point is the fifth field and the file system type follows
    // the " - " separator. A blank inside a mount point is written as \040.
    const std::string mountInfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:25 / /proc rw,nosuid shared:12 - proc proc rw\n"
        "40 22 0:40 / /mnt/share rw,relatime shared:20 - nfs4 server:/export rw,vers=4.2\n"
        "41 22 0:41 / /mnt/my\\040files rw - cifs //nas/files rw\n"
        "42 40 8:2 / /mnt/share/local rw - ext4 /dev/sdb1 rw\n"
        "43 22 0:43 / /home/u/remote rw,nosuid - fuse.sshfs u@host: rw\n"
        "44 22 0:44 / /mnt/sharewolf rw - ext4 /dev/sdc1 rw\n";
    struct Case {
        const char* path;
        const char* point;
        const char* type;
        bool network;
    } cases[] = {
        {"/", "/", "ext4", false},
        {"/usr/bin", "/", "ext4", false},
        {"/mnt/share", "/mnt/share", "nfs4", true},
        {"/mnt/share/deep/file", "/mnt/share", "nfs4", true},
        {"/mnt/share/local/x", "/mnt/share/local", "ext4", false}, // a local disk mounted inside
        {"/mnt/sharewolf/x", "/mnt/sharewolf", "ext4", false},    // a name that only starts alike
        {"/mnt/my files/doc", "/mnt/my files", "cifs", true},      // an escaped blank
        {"/home/u/remote/a", "/home/u/remote", "fuse.sshfs", true},
        {"/proc/self", "/proc", "proc", false},
    };
    // ASSERT stops at the first path with no mount. The deepest mount point that is a
    // whole-component prefix of the path is expected to win, so /mnt/share/local beats /mnt/share,
    // and /mnt/share never claims /mnt/sharewolf.
    for (const Case& c : cases) {
        std::string point, type;
        ASSERT_TRUE(FindMount(mountInfo, c.path, point, type)) << c.path;
        EXPECT_EQ(point, c.point) << c.path;
        EXPECT_EQ(type, c.type) << c.path;
        EXPECT_EQ(IsNetworkFileSystemType(type), c.network) << c.path;
    }
    std::string point, type;
    // Only absolute paths are looked up, and an empty mount text finds nothing.
    EXPECT_FALSE(FindMount(mountInfo, "relative/path", point, type));
    EXPECT_FALSE(FindMount("", "/", point, type));
    // Plain type names count as network as well, not only the fuse.sshfs form seen in the table.
    for (const char* network : {"nfs", "cifs", "smb3", "sshfs", "9p"})
        EXPECT_TRUE(IsNetworkFileSystemType(network)) << network;
}

// Runs against the real mounts of this machine, where / and /proc are mount points and the test's
// temporary folder is not one.
TEST(SystemInfo, MountRootsAndFreeSpaceOfThisMachine)
{
    EXPECT_TRUE(IsMountRoot("/"));
    EXPECT_TRUE(IsMountRoot("/proc/"));
    EXPECT_FALSE(IsMountRoot(OrvoTest::TestTmp()));
    EXPECT_FALSE(IsMountRoot("/proc/self/"));
    EXPECT_FALSE(IsMountRoot(""));
    EXPECT_FALSE(IsNetworkPath("/proc/self"));

    // Starting at -1 shows that a successful call really wrote a size.
    std::int64_t bytes = -1;
    EXPECT_TRUE(DiskFreeBytes(OrvoTest::TestTmp(), bytes));
    EXPECT_GT(bytes, 0);
    EXPECT_FALSE(DiskFreeBytes(OrvoTest::TestTmp() + "/no/such/folder", bytes));
}

// The codeset and the @modifier are ignored. A bare language gives its main variant. C, POSIX and
// languages without a table entry give 0.
TEST(SystemInfo, LanguageOfLocaleNames)
{
    struct Case {
        const char* locale;
        std::uint32_t id;
    } cases[] = {
        {"it_IT", 0x410}, {"it_IT.UTF-8", 0x410}, {"it_CH.UTF-8", 0x810}, {"it", 0x410},
        {"en_US.UTF-8", 0x409}, {"en_GB", 0x809}, {"en_AU", 0xC09}, {"en_CA", 0x1009}, {"en_IE", 0x1809},
        {"en_NZ", 0x1409}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"en_SG", 0x4809}, {"en_ZW", 0x3009},
        {"fr_FR.UTF-8", 0x40C}, {"fr_BE", 0x80C}, {"fr_CA", 0xC0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C},
        {"fr_MC", 0x180C},
        {"de_DE.UTF-8@euro", 0x407}, {"de_CH", 0x807}, {"de_AT", 0xC07}, {"de_LU", 0x1007}, {"de_LI", 0x1407},
        {"es_ES", 0xC0A}, {"es_MX", 0x80A}, {"es_AR", 0x2C0A}, {"es_CL", 0x340A}, {"es_CO", 0x240A},
        {"es_US", 0x540A}, {"es_VE", 0x200A}, {"es_UY", 0x380A},
        {"pt_BR.UTF-8", 0x416}, {"pt_PT", 0x816},
        {"de_XX", 0x407},   // an unknown region gives the language's main variant
        {"C", 0}, {"POSIX", 0}, {"C.UTF-8", 0}, {"nl_NL", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageIdOfLocale(c.locale), c.id) << c.locale;
}

// LC_ALL is taken before LC_MESSAGES, and LC_MESSAGES before LANG. When none of them names a known
// language, the result is the same id as en_US.
TEST(SystemInfo, SystemLanguageFollowsTheLocaleVariables)
{
    struct Case {
        std::optional<std::string> all, messages, lang;
        std::uint32_t id;
    } cases[] = {
        {std::nullopt, std::nullopt, "it_IT.UTF-8", 0x410},
        {std::nullopt, "de_CH.UTF-8", "it_IT.UTF-8", 0x807},
        {"fr_BE.UTF-8", "de_CH.UTF-8", "it_IT.UTF-8", 0x80C},
        {"", "", "pt_PT", 0x816},                     // empty variables do not count
        {std::nullopt, std::nullopt, std::nullopt, 0x409},
        {std::nullopt, std::nullopt, "C.UTF-8", 0x409},
        {std::nullopt, std::nullopt, "nl_NL.UTF-8", 0x409},
    };
    for (const Case& c : cases) {
        // A std::nullopt case stands for an unset variable, as the failure message shows.
        TScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(SystemLanguageId(), c.id) << c.lang.value_or("(unset)");
    }
}

// The value can be in double quotes with backslash escapes, in single quotes or unquoted. A text
// without PRETTY_NAME gives an empty string.
TEST(SystemInfo, PrettyNameOfOsRelease)
{
    EXPECT_EQ(PrettyNameOfOsRelease("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(PrettyNameOfOsRelease("PRETTY_NAME=Plain\n"), "Plain");
    EXPECT_EQ(PrettyNameOfOsRelease("PRETTY_NAME='Single quoted'\n"), "Single quoted");
    EXPECT_EQ(PrettyNameOfOsRelease("PRETTY_NAME=\"Say \\\"hi\\\" \\$x\"\n"), "Say \"hi\" $x");
    EXPECT_EQ(PrettyNameOfOsRelease("NAME=x\n"), "");
    EXPECT_FALSE(OsPrettyName().empty());
    EXPECT_FALSE(ComputerName().empty());
}

TEST(SystemInfo, AdministratorIsWhoCanWriteTheSystemLocations)
{
    // The test's ORVOSTORE_ROOT belongs to this process.
    EXPECT_TRUE(IsAdministrator());
    // While the lock is active, the process is expected to lose administrator status.
    OrvoTest::TUndeletable locked(OrvoTest::TestRoot());
    // When the lock cannot take effect, the test runs again without root powers and that run's
    // result counts. If that is not possible either, the test is skipped with the lock's reason.
    if (!locked.Active()) {
        bool passed = false;
        std::string output;
        if (OrvoTest::RerunWithoutRootPowers(passed, output)) {
            EXPECT_TRUE(passed) << output;
            return;
        }
        GTEST_SKIP() << locked.Reason();
    }
    EXPECT_FALSE(IsAdministrator());
}
