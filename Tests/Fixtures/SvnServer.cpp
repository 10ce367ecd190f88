/*
 * Provides Subversion peers for tests: repositories created with svnadmin and committed with
 * svnmucc, an Apache httpd serving them through mod_dav_svn, and helpers that run command-line
 * tools and snapshot working trees. RunTool and RunToolOrThrow spawn each tool with its output
 * captured. TSvnHttpServer owns its repositories, writes httpd.conf from its options on each Start
 * and runs Apache in the foreground through TServerProcess. When the tests run as root Apache
 * switches to www-data, so repository files are chowned to that user after each commit and the
 * folders above them opened for traversal. A static object pins libsvn's temporary folder before
 * any test runs.
 */
#include "Fixtures/SvnServer.h"

#include "Fixtures/TestEnvironment.h"
#include "Transfer/SvnPool.h"

#include <svn_io.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace OrvoTest {
namespace {

constexpr const char* ModulesDir = "/usr/lib/apache2/modules";
constexpr const char* WebUser = "www-data";

bool RunningAsRoot() { return geteuid() == 0; }

void ChownTree(const std::string& path, uid_t uid, gid_t gid)
{
    // lchown changes links themselves, not their targets, and the walk does not descend into a
    // linked folder; failures are ignored.
    lchown(path.c_str(), uid, gid);
    if (!fs::is_directory(fs::symlink_status(path)))
        return;
    for (const auto& e : fs::recursive_directory_iterator(path))
        lchown(e.path().c_str(), uid, gid);
}

void GiveTreeToWebUser(const std::string& path)
{
    // Without root, Apache keeps the current user, who already owns the files, so nothing changes.
    if (!RunningAsRoot())
        return;
    const passwd* pw = getpwnam(WebUser);
    if (!pw)
        throw std::runtime_error("user www-data is missing");
    ChownTree(path, pw->pw_uid, pw->pw_gid);
}

} // namespace

// Apache's children run as www-data and must reach the repositories and the password file:
// open the test's own folders for traversal (never anything outside the test folder).
void MakeTraversable(const std::string& folder)
{
    if (!RunningAsRoot())
        return;
    const fs::path testDir = fs::path(TestDir());
    // Walks from folder up through each parent, stopping before the root folder.
    for (fs::path p = fs::path(folder); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        struct stat st {};
        if (stat(p.c_str(), &st) != 0)
            continue;
        // Folders already open to others are left alone; only closed ones must lie inside
        // TestDir().
        if (st.st_mode & S_IXOTH)
            continue;
        const std::string rel = fs::relative(p, testDir).string();
        // A path is inside when it is TestDir() itself or its relative path does not begin with
        // "..". For TestDir() /t/x, /t/x/a gives "a" and is opened, while /t gives ".." and throws
        // if closed.
        const bool insideTest = !testDir.empty() && (p == testDir || (rel.rfind("..", 0) != 0));
        if (!insideTest)
            throw std::runtime_error("www-data cannot reach " + folder + ": " + p.string() + " is closed");
        // Only the others-execute bit is added; the other permission bits are kept.
        chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
    }
}

namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// APR and libsvn read TMPDIR once per process and keep the answer, while every test gets its
// own TMPDIR that is removed when the test ends. Before any test runs, the library's temporary
// folder is pinned to a folder that lives as long as the test program.
struct TSvnTempDirPin {
    std::string Folder;
    TSvnTempDirPin()
    {
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base && *base ? base : "/tmp") + "/orvotest-svntmp-XXXXXX";
        // If no folder can be made, nothing is pinned and the destructor has nothing to remove.
        if (!mkdtemp(folder.data()))
            return;
        Folder = folder;
        const std::string saved = base ? base : "";
        setenv("TMPDIR", Folder.c_str(), 1);
        OrvoStore::EnsureSvnLibraryInitialised();
        OrvoStore::TSvnPool pool;
        const char* dir = nullptr;
        // This call makes the library read TMPDIR while it points at the pinned folder; TMPDIR is
        // then restored for the tests.
        if (svn_error_t* err = svn_io_temp_dir(&dir, pool))
            svn_error_clear(err);
        if (base)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    ~TSvnTempDirPin()
    {
        std::error_code ec;
        if (!Folder.empty())
            fs::remove_all(Folder, ec);
    }
} SvnTempDirPin;

} // namespace

TToolResult RunTool(const std::vector<std::string>& argv)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child writes stdout and stderr into the same pipe, so Output interleaves them, and reads
    // stdin from /dev/null.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so read sees end of file once the child and its copies of
    // the pipe are gone.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    TToolResult result;
    char buf[65536];
    for (;;) {
        // Interrupted reads are retried; any other error ends the capture with what was read so
        // far.
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0)
            result.Output.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports 128 plus the signal number, as a shell does: SIGKILL (9)
    // gives 137.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string RunToolOrThrow(const std::vector<std::string>& argv)
{
    TToolResult r = RunTool(argv);
    if (r.ExitCode != 0) {
        std::string cmd;
        for (const auto& a : argv)
            cmd += a + " ";
        // The message lists the arguments, the exit code and the captured output, e.g. "svnlook
        // youngest /r failed (1): ...".
        throw std::runtime_error(cmd + "failed (" + std::to_string(r.ExitCode) + "): " + r.Output);
    }
    return r.Output;
}

// ---- repositories ----

TSvnRepository::TSvnRepository(std::string path) : FPath(std::move(path))
{
    // svnadmin create needs the parent folder to exist.
    fs::create_directories(fs::path(FPath).parent_path());
    RunToolOrThrow({"svnadmin", "create", FPath});
}

void TSvnRepository::GiveToWebUser() const
{
    if (FWebUser)
        GiveTreeToWebUser(FPath);
}

std::string TSvnRepository::Content(const std::string& bytes)
{
    // Scratch files live in a folder beside the repository, numbered from 1 by FScratch, so each
    // call writes a new file.
    const std::string file = FPath + ".content/" + std::to_string(++FScratch);
    WriteFile(file, bytes);
    return file;
}

int TSvnRepository::Commit(const std::vector<std::string>& actions, const std::string& message)
{
    // A private config folder keeps the user's svn settings out of the commit.
    std::vector<std::string> argv = {"svnmucc", "--non-interactive", "--config-dir",
                                     FPath + ".content/svn-config", "-U", FileUrl(), "-m", message};
    argv.insert(argv.end(), actions.begin(), actions.end());
    RunToolOrThrow(argv);
    // The files are handed to the web user again so Apache running as www-data can read the new
    // revision.
    GiveToWebUser();
    return Head();
}

int TSvnRepository::Head() const
{
    // svnlook prints the number and a newline; stoi stops at the newline.
    return std::stoi(RunToolOrThrow({"svnlook", "youngest", FPath}));
}

// ---- Apache httpd ----

TSvnHttpServer::TSvnHttpServer(std::string folder, TSvnServerOptions options)
    : FFolder(std::move(folder)), FOptions(std::move(options))
{
    fs::create_directories(FFolder + "/repos");
    fs::create_directories(FFolder + "/run");
    MakeTraversable(FFolder + "/repos");
    // -c creates the password file anew with one bcrypt (-B) entry; 0644 lets Apache's children,
    // running as www-data, read it.
    RunToolOrThrow({"htpasswd", "-b", "-c", "-B", FFolder + "/htpasswd", FOptions.User, FOptions.Password});
    chmod((FFolder + "/htpasswd").c_str(), 0644);
    if (FOptions.Https) {
        // basicConstraints CA:TRUE lets clients use the certificate as its own CA file.
        RunToolOrThrow({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-keyout", FFolder + "/server.key", "-out", FFolder + "/server.pem",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-addext", "basicConstraints=critical,CA:TRUE"});
    }
}

TSvnHttpServer::~TSvnHttpServer() { Stop(); }

TSvnRepository& TSvnHttpServer::Repository(const std::string& name)
{
    // Names are looked up linearly; unique_ptr keeps returned references valid as the vector
    // grows.
    for (auto& [n, repo] : FRepositories)
        if (n == name)
            return *repo;
    auto repo = std::make_unique<TSvnRepository>(FFolder + "/repos/" + name);
    repo->ServeAsWebUser();
    FRepositories.emplace_back(name, std::move(repo));
    return *FRepositories.back().second;
}

void TSvnHttpServer::GrantAccess()
{
    for (auto& [n, repo] : FRepositories)
        repo->ServeAsWebUser();
}

std::string TSvnHttpServer::BaseUrl() const
{
    return std::string(FOptions.Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(FPort) + "/svn";
}

std::string TSvnHttpServer::CertificateFile() const
{
    return FOptions.Https ? FFolder + "/server.pem" : std::string();
}

std::string TSvnHttpServer::ErrorLog() const
{
    // Any exception from ReadFile, such as before Apache has written the log, gives an empty
    // string.
    try {
        return ReadFile(FFolder + "/error.log");
    } catch (...) {
        return {};
    }
}

void TSvnHttpServer::WriteConfig()
{
    std::ostringstream c;
    c << "ServerRoot " << Quote(FFolder) << "\n"
      << "ServerName 127.0.0.1\n"
      << "Listen 127.0.0.1:" << FPort << "\n"
      << "PidFile " << Quote(FFolder + "/run/httpd.pid") << "\n"
      << "DefaultRuntimeDir " << Quote(FFolder + "/run") << "\n"
      << "Mutex file:" << FFolder << "/run default\n"
      << "ErrorLog " << Quote(FFolder + "/error.log") << "\n"
      << "LogLevel warn\n";
    for (const char* m : {"mpm_event", "authz_core", "authn_core", "authn_file", "auth_basic",
                          "authz_user", "dav", "dav_svn"})
        c << "LoadModule " << m << "_module " << ModulesDir << "/mod_" << m << ".so\n";
    // mod_env is needed for the SetEnv rate-limit lines written below.
    if (!FOptions.RateLimitKiBps.empty())
        c << "LoadModule ratelimit_module " << ModulesDir << "/mod_ratelimit.so\n"
          << "LoadModule env_module " << ModulesDir << "/mod_env.so\n";
    if (FOptions.Https) {
        c << "LoadModule socache_shmcb_module " << ModulesDir << "/mod_socache_shmcb.so\n"
          << "LoadModule ssl_module " << ModulesDir << "/mod_ssl.so\n";
    }
    // Only root can switch users, so User and Group are written only then; otherwise Apache keeps
    // the current user.
    if (RunningAsRoot())
        c << "User " << WebUser << "\nGroup " << WebUser << "\n";
    // In the log format, the fields after the request's closing quote are status, bytes received
    // and bytes sent, which AccessLogBytes parses.
    c << "StartServers 1\nServerLimit 2\nThreadsPerChild 16\nMaxRequestWorkers 32\n"
      << "KeepAlive On\nMaxKeepAliveRequests 0\n"
      << "LogFormat \"%h %u \\\"%r\\\" %>s %I %O\" orvo\n"
      << "CustomLog " << Quote(FFolder + "/access.log") << " orvo\n";
    if (FOptions.Https) {
        c << "SSLSessionCache " << Quote("shmcb:" + FFolder + "/run/ssl_scache(512000)") << "\n"
          << "SSLEngine on\n"
          << "SSLCertificateFile " << Quote(FFolder + "/server.pem") << "\n"
          << "SSLCertificateKeyFile " << Quote(FFolder + "/server.key") << "\n";
    }
    c << "<Location /svn>\n"
      << "  DAV svn\n"
      << "  SVNParentPath " << Quote(FFolder + "/repos") << "\n"
      << "  SVNPathAuthz off\n"
      << "  AuthType Basic\n"
      << "  AuthName \"Orvo test repositories\"\n"
      << "  AuthBasicProvider file\n"
      << "  AuthUserFile " << Quote(FFolder + "/htpasswd") << "\n"
      << "  Require valid-user\n"
      << "</Location>\n";
    if (!FOptions.DocumentRoot.empty())
        c << "DocumentRoot " << Quote(FOptions.DocumentRoot) << "\n"
          << "<Directory " << Quote(FOptions.DocumentRoot) << ">\n"
          << "  Require all granted\n"
          << "</Directory>\n";
    // Each rate limit gets its own Location under /svn, inside the one that serves all
    // repositories.
    for (const auto& [name, rate] : FOptions.RateLimitKiBps)
        c << "<Location /svn/" << name << ">\n"
          << "  SetOutputFilter RATE_LIMIT\n"
          << "  SetEnv rate-limit " << rate << "\n"
          << "</Location>\n";
    WriteFile(FFolder + "/httpd.conf", c.str());
}

void TSvnHttpServer::Start()
{
    if (FProcess.Running())
        return;
    // The port is chosen once and kept, so restarts serve the same URLs.
    if (FPort == 0)
        FPort = FreeTcpPort();
    GrantAccess();
    if (!FOptions.DocumentRoot.empty() && RunningAsRoot())
        MakeTraversable(FOptions.DocumentRoot);
    WriteConfig();
    // -DFOREGROUND keeps Apache as the spawned child so TServerProcess can wait for it and end its
    // group.
    FProcess.Start({"/usr/sbin/apache2", "-f", FFolder + "/httpd.conf", "-DFOREGROUND"},
                   FFolder + "/apache.out");
    // On a failed start both logs are gathered into the exception and the process group is ended.
    if (!WaitForTcpPort(FPort, 10000)) {
        std::string log = ErrorLog();
        try {
            log += ReadFile(FFolder + "/apache.out");
        } catch (...) {
        }
        FProcess.Stop();
        throw std::runtime_error("Apache did not start: " + log);
    }
}

void TSvnHttpServer::Stop()
{
    FProcess.Stop();
    // A stopped server must refuse connections at once: wait until the port is closed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Each probe is one connect attempt; the loop ends once connections are refused or after 5 s.
    // With no port chosen yet, nothing is probed.
    while (FPort && WaitForTcpPort(FPort, 1) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::int64_t TSvnHttpServer::AccessLogBytes() const
{
    std::ifstream in(FFolder + "/access.log");
    std::int64_t total = 0;
    for (std::string line; std::getline(in, line);) {
        // Only the fields after the last quote are read: a line ending in "GET /svn/a HTTP/1.1"
        // 200 312 1045 adds 312 + 1045 = 1357. Lines that do not parse add nothing.
        std::istringstream fields(line.substr(line.rfind('"') + 1));
        int status = 0;
        std::int64_t received = 0, sent = 0;
        if (fields >> status >> received >> sent)
            total += received + sent;
    }
    return total;
}

// ---- svn command and trees ----

std::string SvnCommand(const std::vector<std::string>& args)
{
    // --no-auth-cache and a config folder under TestTmp() keep credentials and settings out of the
    // user's home folder.
    std::vector<std::string> argv = {"svn", "--non-interactive", "--no-auth-cache", "--config-dir",
                                     TestTmp() + "/svn-cli-config"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToolOrThrow(argv);
}

std::vector<std::pair<std::string, std::string>> TreeOf(const std::string& root)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == ".svn") {
            // disable_recursion_pending keeps the walk out of .svn, and continue leaves .svn
            // itself out of the result.
            it.disable_recursion_pending();
            continue;
        }
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (it->is_directory())
            entries[rel + "/"] = "";
        else
            entries[rel] = ReadFile(it->path().string());
    }
    // The map sorts entries by path, so trees can be compared entry by entry. For a/b.txt this
    // gives "a/" -> "" then "a/b.txt" -> its bytes.
    return {entries.begin(), entries.end()};
}

} // namespace OrvoTest
