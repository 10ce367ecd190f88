#pragma once
// Subversion test peers: repositories made with svnadmin and filled with svnmucc, served over
// file:// and by Apache httpd with mod_dav_svn and basic auth (http or https with a self-signed
// certificate) on 127.0.0.1. Also runs the svn command line for cross-checks, always with a
// private configuration folder and no credential cache. Used from the test's main thread.
// A program that links these fixtures has libsvn's temporary folder pinned, at start-up, to a
// folder that lives as long as the program (the library reads TMPDIR only once per process).
#include "Fixtures/ServerProcess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OrvoTest {

struct TToolResult {
    int ExitCode = -1;
    std::string Output; // stdout and stderr together
};

// Opens the test's own folders above folder for traversal when Apache runs as www-data
// (nothing outside the test folder is touched).
void MakeTraversable(const std::string& folder);

// Runs a program (argv[0] looked up in PATH) and waits for it.
TToolResult RunTool(const std::vector<std::string>& argv);
// Same, throwing std::runtime_error with the output when the exit code is not 0.
std::string RunToolOrThrow(const std::vector<std::string>& argv);

// A repository on disk. Commits go through svnmucc on file://.
class TSvnRepository {
public:
    // Creates the repository folder with svnadmin.
    explicit TSvnRepository(std::string path);
    const std::string& Path() const { return FPath; }
    std::string FileUrl() const { return "file://" + FPath; }

    // One commit made of svnmucc actions ("mkdir", "a/b", "put", localFile, "a/b/f", "mv", ...),
    // paths relative to the repository root. Returns the new revision.
    int Commit(const std::vector<std::string>& actions, const std::string& message = "test");
    // Writes bytes to a scratch file and returns its path, for "put" actions.
    std::string Content(const std::string& bytes);
    int Head() const;

    // Repositories served by Apache running as another user are handed to that user after
    // every commit.
    void ServeAsWebUser() { FWebUser = true; GiveToWebUser(); }

private:
    void GiveToWebUser() const;

    std::string FPath;
    int FScratch = 0;
    bool FWebUser = false;
};

struct TSvnServerOptions {
    bool Https = false;
    std::string User = "orvo";
    std::string Password = "secret-pw";
    // Repositories whose answers are sent at most this fast (KiB/s, mod_ratelimit); none when empty.
    std::vector<std::pair<std::string, int>> RateLimitKiBps;
    // A folder also served as plain files below "/" (Apache as a download server); none when empty.
    std::string DocumentRoot;
};

// Apache httpd serving every repository under Folder()/repos at <BaseUrl()>/<name>.
class TSvnHttpServer {
public:
    // folder: a new, empty folder for config, logs, repositories and certificates.
    TSvnHttpServer(std::string folder, TSvnServerOptions options = {});
    ~TSvnHttpServer();

    // Creates (or returns) the repository <name>, served once the server runs.
    TSvnRepository& Repository(const std::string& name);
    // Hands repository files to the server's user; call after commits made while it runs.
    void GrantAccess();

    void Start();
    void Stop();
    bool Running() const { return FProcess.Running(); }

    std::string BaseUrl() const;                                // http(s)://127.0.0.1:<port>/svn
    std::string Url(const std::string& name) const { return BaseUrl() + "/" + name; }
    int Port() const { return FPort; }
    const TSvnServerOptions& Options() const { return FOptions; }
    // The self-signed certificate (PEM), which is also its own CA; empty for http.
    std::string CertificateFile() const;
    // Sum of bytes received and sent as the access log records them (%I + %O).
    std::int64_t AccessLogBytes() const;
    std::string ErrorLog() const;

private:
    void WriteConfig();

    std::string FFolder;
    TSvnServerOptions FOptions;
    int FPort = 0;
    std::vector<std::pair<std::string, std::unique_ptr<TSvnRepository>>> FRepositories;
    TServerProcess FProcess;
};

// Runs the svn command with a private configuration folder, non-interactive, credentials never
// cached. Throws on a non-zero exit.
std::string SvnCommand(const std::vector<std::string>& args);

// Every file and folder under root as "relative/path" -> content ("" and a trailing "/" for
// folders), skipping the ".svn" administrative folder.
std::vector<std::pair<std::string, std::string>> TreeOf(const std::string& root);

} // namespace OrvoTest
