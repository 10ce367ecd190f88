// Whom a run acts for: through pkexec or sudo the user who asked, with that user's desktop
// folder as xdg-user-dirs names it.
#include "Platform/InvokingUser.h"
#include "Platform/SystemPaths.h"

#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace OrvoStore::Platform;
using namespace OrvoTest;

TEST(InvokingUser, DesktopDirOfUserDirsTakesOnlyAPlainFolderOfTheHome)
{
    // The home ends in a slash, and so does every accepted result: $HOME/Scrivania becomes the
    // home plus Scrivania/.
    const std::string home = "/home/anna/";
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n", "/home/anna/Scrivania/"},
        {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\n  XDG_DESKTOP_DIR=\"$HOME/Schreibtisch/\"\r\n",
         "/home/anna/Schreibtisch/"},
        {"XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk/"},
        {"XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n", "/home/anna/Escritorio/"},
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", ""},          // switched off: the home itself
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", ""},
        {"XDG_DESKTOP_DIR=\"Desktop\"\n", ""},          // relative
        {"XDG_DESKTOP_DIR=$HOME/Desktop\n", ""},        // not quoted
        {"XDG_DESKTOP_DIR=\"$HOME/../bob/Desktop\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOMEX/Desktop\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOME/a\\\"b\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOME/a\tb\"\n", ""},
        {"", ""},
    };
    // An empty expected string means the entry is rejected: the home itself, relative or unquoted
    // paths, a .. part, $HOME not followed by a slash, an escaped quote or a tab. A later
    // XDG_DESKTOP_DIR line replaces an earlier one, CRLF endings and leading blanks are accepted,
    // and an absolute path outside the home is accepted at this level.
    for (const auto& c : cases)
        EXPECT_EQ(DesktopDirOfUserDirs(c.Text, home), c.Expected) << c.Text;
}

TEST(InvokingUser, RootActsForTheUserNamedByPkexecOrSudo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root acts for another user";
    // The nobody account supplies a real uid to name in PKEXEC_UID and SUDO_UID.
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string nobodyUid = std::to_string(nobody->pw_uid);
    const struct {
        std::optional<std::string> Pkexec;
        std::optional<std::string> Sudo;
        bool Elevated;
    } cases[] = {
        {nobodyUid, std::nullopt, true},
        {std::nullopt, nobodyUid, true},
        {"0", nobodyUid, true},       // root itself is nobody to act for; sudo's user is
        {"0", std::nullopt, false},
        {nobodyUid + "x", std::nullopt, false},
        {"-1", std::nullopt, false},
        {"4000000", std::nullopt, false},  // no such user
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Both variables are set or removed per case, so each case sees only its own pair.
        TScopedEnv pkexec("PKEXEC_UID", c.Pkexec);
        TScopedEnv sudo("SUDO_UID", c.Sudo);
        // PKEXEC_UID of 0 falls through to SUDO_UID; a non-numeric, negative, unknown or empty uid
        // leaves the run not elevated, with Uid 0.
        const TInvokingUser user = InvokingUser();
        EXPECT_EQ(user.IsElevated, c.Elevated) << c.Pkexec.value_or("-") << " " << c.Sudo.value_or("-");
        if (c.Elevated) {
            EXPECT_EQ(user.Uid, nobody->pw_uid);
            EXPECT_EQ(user.Gid, nobody->pw_gid);
            // The home gains a trailing slash, the form DesktopDirOfUserDirs works with.
            EXPECT_EQ(user.Home, std::string(nobody->pw_dir) + "/");
        } else {
            EXPECT_EQ(user.Uid, 0u);
        }
    }
}

TEST(InvokingUser, TheUserDirsFileCountsOnlyWhenItIsTheUsersOwnAndNoLink)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another owner need root";
    const std::string home = TestTmp() + "/anna/";
    fs::create_directories(home + ".config");
    TInvokingUser anna;
    anna.Uid = 65534;
    anna.Gid = 65534;
    anna.Home = home;
    // With no user-dirs.dirs in the home, the desktop is the home's Desktop/.
    EXPECT_EQ(DesktopFolderOf(anna), home + "Desktop/");

    const std::string dirs = home + ".config/user-dirs.dirs";
    WriteFile(dirs, "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n");
    // The file counts only when it belongs to the user's uid, hence the chown after each write.
    ASSERT_EQ(chown(dirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(DesktopFolderOf(anna), home + "Scrivania/");

    // Run with the rights for anna, only a folder in her home counts.
    WriteFile(dirs, "XDG_DESKTOP_DIR=\"/etc/xdg/autostart\"\n");
    ASSERT_EQ(chown(dirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(DesktopFolderOf(anna), "/etc/xdg/autostart/");
    // Not elevated, a folder outside the home is taken as named; once IsElevated is set, that
    // folder is refused and Desktop/ is returned.
    anna.IsElevated = true;
    EXPECT_EQ(DesktopFolderOf(anna), home + "Desktop/");
    WriteFile(dirs, "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n");
    EXPECT_EQ(DesktopFolderOf(anna), home + "Scrivania/");

    for (const uid_t owner : {1234u, 0u}) {  // another user's file, even root's, says nothing for anna
        ASSERT_EQ(chown(dirs.c_str(), owner, owner), 0);
        EXPECT_EQ(DesktopFolderOf(anna), home + "Desktop/") << owner;
    }

    fs::remove(dirs);
    WriteFile(home + "elsewhere", "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n");
    ASSERT_EQ(chown((home + "elsewhere").c_str(), 65534, 65534), 0);
    // A link named user-dirs.dirs is refused even when its target is the user's own file, so the
    // default Desktop/ is returned.
    fs::create_symlink(home + "elsewhere", dirs);
    EXPECT_EQ(DesktopFolderOf(anna), home + "Desktop/");
}

TEST(InvokingUser, OutsideTheTestRootTheDesktopIsTheOneUserDirsNames)
{
    const std::string home = TestTmp() + "/me/";
    fs::create_directories(home + "cfg");
    WriteFile(home + "cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
    // ORVOSTORE_ROOT and both elevation variables are cleared so DesktopFolder reads the current
    // user's HOME and XDG_CONFIG_HOME.
    TScopedEnv root("ORVOSTORE_ROOT", std::nullopt);
    TScopedEnv homeEnv("HOME", home);
    TScopedEnv config("XDG_CONFIG_HOME", home + "cfg");
    TScopedEnv desktop("XDG_DESKTOP_DIR", std::nullopt);
    TScopedEnv pkexec("PKEXEC_UID", std::nullopt);
    TScopedEnv sudo("SUDO_UID", std::nullopt);
    EXPECT_EQ(DesktopFolder(), home + "Escritorio/");
    // An XDG_DESKTOP_DIR variable takes precedence over the file and also gains a trailing slash.
    TScopedEnv named("XDG_DESKTOP_DIR", home + "Named");
    EXPECT_EQ(DesktopFolder(), home + "Named/");
}
