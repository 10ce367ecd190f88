/*
 * Runs Apache httpd as a forward proxy that asks for basic credentials. The constructor makes the
 * folder's run directory and a bcrypt htpasswd file holding the one user. Start writes httpd.conf
 * for a port it picks once, then launches apache2 in the foreground. If the port does not come up,
 * Start stops the process and throws with both logs. AccessLog and ErrorLog read the files back,
 * and a missing file yields an empty result.
 */
#include "Fixtures/ProxyServer.h"

#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvoTest {
namespace {

constexpr const char* ModulesDir = "/usr/lib/apache2/modules";

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

} // namespace

TProxyServer::TProxyServer(std::string folder, std::string user, std::string password)
    : FFolder(std::move(folder)), FUser(std::move(user)), FPassword(std::move(password))
{
    fs::create_directories(FFolder + "/run");
    MakeTraversable(FFolder);
    RunToolOrThrow({"htpasswd", "-b", "-c", "-B", FFolder + "/htpasswd", FUser, FPassword});
    // When run as root the configuration switches the workers to www-data, so the password file
    // must be readable by others.
    chmod((FFolder + "/htpasswd").c_str(), 0644);
}

TProxyServer::~TProxyServer() { Stop(); }

void TProxyServer::Start()
{
    if (FProcess.Running())
        return;
    // The port is chosen only on the first Start, so Stop followed by Start reuses it and URLs
    // built from Port() stay valid.
    if (FPort == 0)
        FPort = FreeTcpPort();
    std::ostringstream c;
    c << "ServerRoot " << Quote(FFolder) << "\n"
      << "ServerName 127.0.0.1\n"
      << "Listen 127.0.0.1:" << FPort << "\n"
      << "PidFile " << Quote(FFolder + "/run/httpd.pid") << "\n"
      << "DefaultRuntimeDir " << Quote(FFolder + "/run") << "\n"
      << "Mutex file:" << FFolder << "/run default\n"
      << "ErrorLog " << Quote(FFolder + "/error.log") << "\n"
      << "LogLevel warn\n";
    // A module whose .so file is absent under ModulesDir is left out rather than making httpd fail
    // on a missing LoadModule target.
    for (const char* m : {"mpm_event", "authz_core", "authn_core", "authn_file", "auth_basic", "authz_user", "proxy",
                          "proxy_http", "log_config"}) {
        // Some builds have the access log compiled in.
        if (fs::exists(std::string(ModulesDir) + "/mod_" + m + ".so"))
            c << "LoadModule " << m << "_module " << ModulesDir << "/mod_" << m << ".so\n";
    }
    // Only a root httpd can change user; without root it keeps running as the current user.
    if (geteuid() == 0)
        c << "User www-data\nGroup www-data\n";
    // %h, %u, %r and %>s give the client, the authenticated user, the request line and the final
    // status, the fields AccessLog's callers split. The Proxy block puts every proxied request
    // behind the htpasswd check.
    c << "StartServers 1\nServerLimit 2\nThreadsPerChild 16\nMaxRequestWorkers 32\n"
      << "LogFormat \"%h %u \\\"%r\\\" %>s\" orvoproxy\n"
      << "CustomLog " << Quote(FFolder + "/access.log") << " orvoproxy\n"
      << "ProxyRequests On\n"
      << "ProxyVia Off\n"
      << "<Proxy \"*\">\n"
      << "  AuthType Basic\n"
      << "  AuthName \"Orvo test proxy\"\n"
      << "  AuthBasicProvider file\n"
      << "  AuthUserFile " << Quote(FFolder + "/htpasswd") << "\n"
      << "  Require valid-user\n"
      << "</Proxy>\n";
    WriteFile(FFolder + "/httpd.conf", c.str());
    FProcess.Start({"/usr/sbin/apache2", "-f", FFolder + "/httpd.conf", "-DFOREGROUND"}, FFolder + "/apache.out");
    // Both logs are collected before stopping. A failure to read apache.out is ignored so that it
    // cannot replace the real startup error.
    if (!WaitForTcpPort(FPort, 10000)) {
        std::string log = ErrorLog();
        try {
            log += ReadFile(FFolder + "/apache.out");
        } catch (...) {
        }
        FProcess.Stop();
        throw std::runtime_error("the proxy did not start: " + log);
    }
}

void TProxyServer::Stop() { FProcess.Stop(); }

std::vector<std::string> TProxyServer::AccessLog() const
{
    std::vector<std::string> lines;
    // A log that does not exist yet leaves the stream failed, giving an empty list.
    std::ifstream in(FFolder + "/access.log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string TProxyServer::ErrorLog() const
{
    try {
        return ReadFile(FFolder + "/error.log");
    } catch (...) {
        return {};
    }
}

} // namespace OrvoTest
