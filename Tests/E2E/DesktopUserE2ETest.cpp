// A desktop user who is not root, on the real system paths: a private mount namespace puts empty
// folders over /opt, /var/lib, /usr/local/share and /root and its own /etc/passwd with a user
// made for the test, so nothing on the machine changes. Root installs the application; the user
// then updates, repairs and uninstalls it with the windows on a private X server (Xvfb). A
// stand-in pkexec first on the user's PATH records its call and has the test run the command as
// root in the same namespace, with PKEXEC_UID, as polkit would (polkit itself needs a system bus
// and a session).
#include "Descriptor/AcResourceStream.h"
#include "Descriptor/CredentialCipher.h"
#include "Platform/DesktopEntry.h"
#include "Platform/Process.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"
#include "Fixtures/XvfbDisplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

// Written into every packed descriptor as Id_Licenza, so both releases of the test belong to the
// same setup.
const std::string kSetupId = "5E6F7A80-9B1C-4D2E-8F30-415263748596";
// Used as both uid and gid for chown, setpriv and PKEXEC_UID. SetUp fails if the host already has
// an account with this uid, so the passwd entry added inside the namespace is the only one naming
// it.
constexpr uid_t kUserId = 4242;
// The account name written into the namespace's passwd and group, the name of the home folder, and
// the owner that stat must report for the desktop entry.
const std::string kUser = "anna";

// One release's descriptor: url and revision pick the repository state the setup checks out, and
// release is the release number that ends the menu entry's name (40100 or 40101 below). The
// credentials go in scrambled through ScrambleCredential.
nlohmann::json Master(const std::string& url, int revision, int release)
{
    return {
        {"Id_Licenza", kSetupId}, {"Id_RilascioOrvoStore", release}, {"AppProgramName", "Calc"},
        {"AppProgramType", "PRO"}, {"AppVersioneStr", "3.00"}, {"AppVersione", 3.0}, {"AppBuild", "3.0.1"},
        {"AppLngExt", "XX"}, {"AppLngStr", "Italiano"}, {"SvnURL", url}, {"SvnRev", revision},
        {"SvnUser", ScrambleCredential("orvo")}, {"SvnPwd", ScrambleCredential("secret-pw")}, {"Is64bit", "1"},
        {"DirSizeMByte", 1}, {"AppExeName", "Calc"}, {"AppDirName", "Calc"}, {"CreateControlPanelUninstall", "1"},
        {"CreateStartShortcut", "1"}, {"CreateDesktopShortcut", "1"}, {"IsVersioneSviluppo", "0"},
        {"IdProvider", "B1C2D3E4-F5A6-4711-8899-AABBCCDDEEFF"}, {"Nome", "Calc_IT"}, {"ShutdownSO", "0"},
        {"DataRilascio", "12/12/2026"}, {"FileName", "Calc_Setup.exe"},
        {"URLLicenza", "https://www.orvo.example/licenza.html"}, {"WinMinVersion", "Windows 7"},
        {"SPKMinVersion", 0}, {"IsDistribuzione", "1"}, {"NomeFamiglia", "Calc"},
        {"DipendenzeEsterne", nlohmann::json::array()}};
}

// NUL-separated arguments of a request file.
std::vector<std::string> SplitNul(const std::string& bytes)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    // Each NUL ends one argument, and anything after the last NUL is dropped. The pkexec script's
    // printf puts a NUL after every argument, the last one included. For example, "a\0bc\0" gives
    // {"a","bc"}, "\0" gives {""}, and an empty string gives {}.
    for (auto end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
        parts.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// SetUp order matters: Home must be set before WritePasswdFiles, and StartNamespace bind-mounts
// the files that WritePasswdFiles writes, so it has to come last.
class DesktopUserE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves Holder at -1, so TearDown kills nothing.
        if (geteuid() != 0)
            GTEST_SKIP() << "a mount namespace and another user need root";
        ASSERT_EQ(getpwuid(kUserId), nullptr) << "uid " << kUserId << " is taken on this machine";
        ASSERT_TRUE(Display.Started()) << "Xvfb did not start";
        // The user reaches the setup and their home through the test's folder.
        fs::permissions(TestDir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
        Home = TestDir() + "/home/" + kUser + "/";
        Spool = TestDir() + "/spool/";
        for (const std::string& folder : {Home + ".config", Home + "Scrivania", Home + "run", Spool})
            fs::create_directories(folder);
        WriteFile(Home + ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n");
        // The user's processes write request files into Spool and files into the home, so both
        // trees must belong to kUserId.
        ASSERT_EQ(RunTool({"chown", "-R", std::to_string(kUserId) + ":" + std::to_string(kUserId), TestDir() + "/home",
                           Spool}).ExitCode, 0);
        // The XDG base directory rules expect the runtime folder to be owned by the user with mode
        // 0700.
        chmod((Home + "run").c_str(), 0700);
        WritePasswdFiles();
        WritePkexec();
        StartNamespace();
    }
    void TearDown() override
    {
        // Killing the namespace's last process lets its tmpfs and bind mounts go away with it;
        // waitpid collects it because it was spawned with Reap off.
        if (Holder > 0) {
            kill(Holder, SIGKILL);
            waitpid(Holder, nullptr, 0);
        }
    }

    void WritePasswdFiles()
    {
        fs::create_directories(TestDir() + "/etc");
        // The host's passwd is copied with one line appended, such as
        // "anna:x:4242:4242::<TestDir>/home/anna:/bin/sh". The substr drops the trailing slash of
        // Home.
        WriteFile(TestDir() + "/etc/passwd", ReadFile("/etc/passwd") + kUser + ":x:" + std::to_string(kUserId) + ":" +
                                                std::to_string(kUserId) + "::" + Home.substr(0, Home.size() - 1) +
                                                ":/bin/sh\n");
        WriteFile(TestDir() + "/etc/group", ReadFile("/etc/group") + kUser + ":x:" + std::to_string(kUserId) + ":\n");
        // Mode 0644 lets non-root processes, such as stat resolving %U, read the names.
        chmod((TestDir() + "/etc/passwd").c_str(), 0644);
        chmod((TestDir() + "/etc/group").c_str(), 0644);
    }
    // pkexec as the user meets it: asks (here: the test) and returns the command's exit code.
    void WritePkexec()
    {
        Bin = TestDir() + "/bin/";
        fs::create_directories(Bin);
        // Each request is named after the script's PID. Arguments go to .tmp and are renamed to
        // .req, so ServeRequests never reads a half-written file. The script then polls every 0.2
        // s for .done and exits with the code stored in it.
        WriteFile(Bin + "pkexec", "#!/bin/sh\n"
                                  "req=\"" + Spool + "$$\"\n"
                                  "printf '%s\\0' \"$@\" > \"$req.tmp\" && mv \"$req.tmp\" \"$req.req\"\n"
                                  "while [ ! -f \"$req.done\" ]; do sleep 0.2; done\n"
                                  "exit \"$(cat \"$req.done\")\"\n");
        chmod((Bin + "pkexec").c_str(), 0755);
    }
    void StartNamespace()
    {
        const std::string ready = TestTmp() + "/namespace-ready";
        // Because of set -e, a failed mount ends the shell before the ready marker is touched, so
        // the wait below times out and prints namespace.txt. The final sleep keeps one process in
        // the namespace for nsenter to join.
        const std::string script = "set -e\n"
                                   "mount --bind '" + TestDir() + "/etc/passwd' /etc/passwd\n"
                                   "mount --bind '" + TestDir() + "/etc/group' /etc/group\n"
                                   "for d in /opt /var/lib /usr/local/share; do mount -t tmpfs -o mode=0755 tmpfs $d; done\n"
                                   "mount -t tmpfs -o mode=0700 tmpfs /root\n"
                                   "touch '" + ready + "'\n"
                                   "exec sleep 3600\n";
        Platform::TSpawnOptions options;
        options.Wait = false;
        // With Wait and Reap off, the Pid stays valid both for /proc/<pid>/ns/mnt and for
        // TearDown's waitpid.
        options.Reap = false;
        options.OutputFile = TestTmp() + "/namespace.txt";
        const auto started =
            Platform::Spawn({"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script}, options);
        ASSERT_TRUE(started.Started);
        Holder = started.Pid;
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(ready); }, 20.0)) << ReadFile(TestTmp() + "/namespace.txt");
    }
    std::vector<std::string> InNamespace() const
    {
        // nsenter joins only the mount namespace, so commands keep the caller's uid; RunAsUser
        // adds setpriv to become the user.
        return {"nsenter", "--mount=/proc/" + std::to_string(Holder) + "/ns/mnt", "--"};
    }
    // The test's own servers, which a real machine would have in its configuration, and the
    // sanitizer settings of the run, which the cleared environments below must not lose.
    static std::vector<std::string> InheritedSettings()
    {
        std::vector<std::string> settings;
        // Only variables that are set are passed on; env -i below would otherwise drop them.
        for (const char* name : {"ORVOSTORE_SERVICE_BASE", "ORVOSTORE_SERVICE_USER", "ORVOSTORE_SERVICE_PASSWORD",
                                 "ORVOSTORE_DOWNLOAD_BASE", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                settings.push_back(std::string(name) + "=" + value);
        return settings;
    }
    // env -i starts from an empty environment with root's basics. forUser adds PKEXEC_UID, as
    // polkit would for an elevated call; root's own install passes false and so carries none.
    std::vector<std::string> AsRoot(const std::vector<std::string>& command, bool forUser) const
    {
        std::vector<std::string> argv = InNamespace();
        argv.insert(argv.end(), {"env", "-i", "HOME=/root", "USER=root", "LOGNAME=root", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
        if (forUser)
            argv.push_back("PKEXEC_UID=" + std::to_string(kUserId));
        for (const std::string& s : InheritedSettings())
            argv.push_back(s);
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }
    // The descriptor is indented JSON handed over through FDataJson, and SaveResFileCopy is given
    // the setup executable and the destination. The folder and the file are set to 0755 so user
    // 4242 can run the setup.
    std::string PackSetup(const std::string& name, const std::string& url, int revision, int release)
    {
        nlohmann::json doc;
        doc["Response"]["GetInfoSetup"]["InfoSetup"] = Master(url, revision, release);
        doc["Response"]["GetInfoSetup"]["DipendenzeInterne"] = nlohmann::json::array();
        doc["Result"] = true;
        doc["Msg"] = nullptr;
        const std::string folder = TestDir() + "/" + name + "/";
        fs::create_directories(folder);
        chmod(folder.c_str(), 0755);
        TAcInfoLicenza holder;
        holder.FDataJson = doc.dump(2);
        holder.SaveResFileCopy(ORVOSTORE_SETUP_EXE, folder + "calc-setup");
        chmod((folder + "calc-setup").c_str(), 0755);
        return folder + "calc-setup";
    }

    // Runs the program as the user on the display (German desktop); every pkexec request is run
    // as root meanwhile. The user's exit code.
    int RunAsUser(const std::vector<std::string>& command)
    {
        std::vector<std::string> argv = InNamespace();
        // Bin comes first on PATH, so the program finds the pkexec script before any system
        // pkexec. LANG is German, so the elevated run can be checked for carrying the user's
        // language.
        argv.insert(argv.end(), {"setpriv", "--reuid=" + std::to_string(kUserId), "--regid=" + std::to_string(kUserId),
                                 "--clear-groups", "env", "-i", "HOME=" + Home.substr(0, Home.size() - 1),
                                 "USER=" + kUser, "LOGNAME=" + kUser, "PATH=" + Bin + ":/usr/bin:/bin",
                                 "DISPLAY=" + Display.Name(), "XDG_RUNTIME_DIR=" + Home + "run", "LANG=de_DE.UTF-8"});
        for (const std::string& s : InheritedSettings())
            argv.push_back(s);
        argv.insert(argv.end(), command.begin(), command.end());
        Platform::TSpawnOptions options;
        options.Wait = false;
        options.Reap = false;
        options.OutputFile = TestTmp() + "/user-output.txt";
        const auto started = Platform::Spawn(argv, options);
        if (!started.Started)
            return -1;
        int status = 0;
        // Requests are served inside the same poll. The user's process blocks in the pkexec script
        // until its .done appears, so without ServeRequests here every elevated run would hang
        // until the 300 s limit.
        const bool ended = WaitUntil([&] {
            ServeRequests();
            // With WNOHANG, waitpid returns 0 while the child still runs.
            return waitpid(started.Pid, &status, WNOHANG) == started.Pid;
        }, 300.0);
        if (!ended) {
            kill(started.Pid, SIGKILL);
            waitpid(started.Pid, &status, 0);
            return -1;
        }
        // Mirrors the shell: death by signal 9 gives 137. Timeouts and spawn failures give -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void ServeRequests()
    {
        // Only .req files are taken; .tmp and .done are skipped. The .req is removed before the
        // command runs, so a later poll never runs it twice.
        for (const auto& entry : fs::directory_iterator(Spool)) {
            const std::string path = entry.path().string();
            if (entry.path().extension() != ".req")
                continue;
            const std::vector<std::string> args = SplitNul(ReadFile(path));
            fs::remove(path);
            Requests.push_back(args);
            // RunTool blocks, so requests are served one at a time, in directory order.
            const TToolResult run = RunTool(AsRoot(args, true));
            ElevatedOutput += run.Output;
            // Strips ".req": "<Spool>1234.req" becomes "<Spool>1234", the path the script polls
            // with ".done".
            const std::string base = path.substr(0, path.size() - 4);
            // The exit code is written to .tmp and renamed, so the script's cat never reads an
            // empty .done.
            WriteFile(base + ".tmp", std::to_string(run.ExitCode));
            fs::rename(base + ".tmp", base + ".done");
        }
    }
    std::string Output() const
    {
        return ReadFile(TestTmp() + "/user-output.txt") + "\n--- elevated ---\n" + ElevatedOutput;
    }
    // A file seen inside the namespace: its owner and mode, or "" when it is not there.
    std::string StatInNamespace(const std::string& path) const
    {
        std::vector<std::string> argv = InNamespace();
        argv.insert(argv.end(), {"stat", "-c", "%U %a", path});
        const TToolResult r = RunTool(argv);
        // Only the first line is kept, for example "root 600". Any failure of stat, a missing path
        // included, gives "".
        return r.ExitCode == 0 ? r.Output.substr(0, r.Output.find('\n')) : std::string();
    }
    // The files of the maker's menu folder, sorted.
    std::vector<std::string> MenuEntries() const
    {
        std::vector<std::string> argv = InNamespace();
        argv.insert(argv.end(), {"ls", "-1", "/usr/local/share/applications/Applicazioni Orvo/"});
        std::vector<std::string> names;
        std::istringstream lines(RunTool(argv).Output);
        // Lines holding "No such file" are dropped, so a missing folder gives an empty list.
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.find("No such file") == std::string::npos)
                names.push_back(line);
        return names;
    }
    std::string ReadInNamespace(const std::string& path) const
    {
        std::vector<std::string> argv = InNamespace();
        argv.insert(argv.end(), {"cat", path});
        const TToolResult r = RunTool(argv);
        // "" on failure, so a missing file never equals the expected content.
        return r.ExitCode == 0 ? r.Output : std::string();
    }

    TXvfbDisplay Display;
    // Constructed and destroyed with the fixture; no test body here touches it.
    TSetupServiceFixture Service;
    std::string Home, Spool, Bin, ElevatedOutput;
    // Stays at -1 until StartNamespace spawns the namespace's holder; TearDown checks for that.
    pid_t Holder = -1;
    // The arguments of each served request, in order; the test counts them after each run.
    std::vector<std::vector<std::string>> Requests;
};

TEST_F(DesktopUserE2E, AUserUpdatesRepairsAndUninstallsWhatRootInstalledThroughTheElevation)
{
    // With ORVOSTORE_ROOT unset, the program works on the real paths, which inside the namespace
    // are the empty tmpfs folders.
    TScopedEnv noRoot("ORVOSTORE_ROOT", std::nullopt);
    TSvnRepository repo(TestDir() + "/repo");
    const int first = repo.Commit({"put", repo.Content("calc 1\n"), "readme.txt"});
    const int second = repo.Commit({"put", repo.Content("calc 2\n"), "readme.txt"});
    // Both setups point at the same repository; the revision and the release number are what tell
    // them apart.
    const std::string release1 = PackSetup("release1", repo.FileUrl(), first, 40100);
    const std::string release2 = PackSetup("release2", repo.FileUrl(), second, 40101);

    // Root installs, on the console.
    std::vector<std::string> install = {"ORVOSTORE_FRONTEND=console", release1, "-SILENTMODE", "-FORCECONNECTION"};
    // Root runs directly without pkexec. env reads the leading ORVOSTORE_FRONTEND=console as a
    // setting, not as the command.
    const TToolResult installed = RunTool(AsRoot(install, false));
    ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
    const std::string dir = "/opt/Orvo/Calc/";
    ASSERT_EQ(ReadInNamespace(dir + "readme.txt"), "calc 1\n");
    // The record of the installation is root's alone.
    ASSERT_EQ(StatInNamespace(dir + ".InstallInfo/Install.info"), "root 600");
    const std::string menu = "/usr/local/share/applications/Applicazioni Orvo/";
    // The second menu entry's name ends in the installed release, 40100.
    EXPECT_EQ(MenuEntries(), (std::vector<std::string>{"Calc PRO v.3.00 (x64).desktop", "Orvo software S.p.A. Calc 3.0.1.40100.desktop"}));

    // The user updates to the next release: the setup asks for the rights and the run with them
    // updates for the user, in the user's language.
    ASSERT_EQ(RunAsUser({release2, "-UPDATE", "-SILENTMODE", "-FORCECONNECTION"}), 0) << Output();
    // Exactly one elevation for the whole update.
    ASSERT_EQ(Requests.size(), 1u) << Output();
    const auto& request = Requests[0];
    // The elevated command is the setup started again through env. It must carry the user's LANG
    // and DISPLAY, and its last four arguments must be the user's own command line.
    EXPECT_EQ(request[0], "/usr/bin/env");
    EXPECT_NE(std::find(request.begin(), request.end(), "LANG=de_DE.UTF-8"), request.end());
    EXPECT_NE(std::find(request.begin(), request.end(), "DISPLAY=" + Display.Name()), request.end());
    EXPECT_EQ(std::vector<std::string>(request.end() - 4, request.end()),
              (std::vector<std::string>{release2, "-UPDATE", "-SILENTMODE", "-FORCECONNECTION"}));
    EXPECT_EQ(ReadInNamespace(dir + "readme.txt"), "calc 2\n") << Output();

    // Repair: the same release again.
    std::vector<std::string> repair = {release2, "-SILENTMODE", "-FORCECONNECTION"};
    ASSERT_EQ(RunAsUser(repair), 0) << Output();
    // A repair asks for rights again, one more request.
    EXPECT_EQ(Requests.size(), 2u);
    EXPECT_EQ(ReadInNamespace(dir + "readme.txt"), "calc 2\n");
    // The desktop entry is on the user's own desktop, the one user-dirs names, and is theirs.
    const std::string desktopEntry = Home + "Scrivania/Calc PRO v.3.00 (x64).desktop";
    // Owned by the user, with mode 755, even though the elevated run created it as root.
    EXPECT_EQ(StatInNamespace(desktopEntry), kUser + " 755") << Output();
    // The Scrivania named in user-dirs.dirs was used, not a default Desktop.
    EXPECT_FALSE(fs::exists(Home + "Desktop"));

    // Uninstall through the menu's entry of the installed release, as the user starts it.
    EXPECT_EQ(MenuEntries(), (std::vector<std::string>{"Calc PRO v.3.00 (x64).desktop", "Orvo software S.p.A. Calc 3.0.1.40101.desktop"}));
    const std::string entryText = ReadInNamespace(menu + "Orvo software S.p.A. Calc 3.0.1.40101.desktop");
    const std::string installer = dir + ".InstallInfo/Calc Installer.exe";
    // The spelling -UNISTALL is what the entry carries and what the setup is started with below.
    EXPECT_NE(entryText.find("Exec=\"" + installer + "\" -UNISTALL\n"), std::string::npos) << entryText;
    ASSERT_EQ(RunAsUser({installer, "-UNISTALL", "-SILENTMODE", "-FORCECONNECTION"}), 0) << Output();
    EXPECT_EQ(Requests.size(), 3u);
    // Uninstall removes the application folder, the user's desktop entry and the whole menu
    // folder.
    EXPECT_EQ(StatInNamespace(dir), "") << Output();
    EXPECT_EQ(StatInNamespace(desktopEntry), "");
    EXPECT_EQ(MenuEntries(), std::vector<std::string>{});
}

} // namespace
