#include "BenchNginx.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvoBench {

TBenchNginx::TBenchNginx(const std::string& AFolder, const std::string& ARoot) : FFolder(AFolder)
{
    fs::create_directories(FFolder + "/temp");
    // Each port that fails rewrites the same nginx.conf with the next number; after all 100 ports
    // fail, the constructor throws.
    for (FPort = 18700; FPort < 18800; ++FPort) {
        std::ofstream(FFolder + "/nginx.conf", std::ios::trunc)
            << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << FFolder << "/nginx.pid;\n"
            << "error_log " << FFolder << "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
            << "  log_format bytes '$request_method $uri $body_bytes_sent';\n"
            << "  access_log " << FFolder << "/access.log bytes;\n"
            << "  client_body_temp_path " << FFolder << "/temp/body;\n  proxy_temp_path " << FFolder << "/temp/proxy;\n"
            << "  fastcgi_temp_path " << FFolder << "/temp/fcgi;\n  uwsgi_temp_path " << FFolder << "/temp/uwsgi;\n"
            << "  scgi_temp_path " << FFolder << "/temp/scgi;\n  default_type application/octet-stream;\n"
            << "  server { listen 127.0.0.1:" << FPort << "; root " << ARoot << "; }\n}\n";
        FPid = fork();
        if (FPid == 0) {
            execl("/usr/sbin/nginx", "nginx", "-p", FFolder.c_str(), "-c", (FFolder + "/nginx.conf").c_str(), "-e",
                  (FFolder + "/error.log").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Checks up to 100 times, 50 ms apart (about five seconds). A child that has exited is
        // reaped and the next port is tried; a pid file means nginx is up.
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                break; // the port was taken: try the next one
            }
            if (fs::exists(FFolder + "/nginx.pid"))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A child still running after the wait, even without a pid file, is kept as the server.
        if (FPid > 0)
            return;
    }
    throw std::runtime_error("nginx does not start");
}

TBenchNginx::~TBenchNginx()
{
    if (FPid > 0) {
        // The blocking waitpid after SIGTERM reaps the child.
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }
}

std::int64_t TBenchNginx::BytesSent(const std::string& APrefix) const
{
    std::ifstream in(FFolder + "/access.log");
    std::int64_t total = 0;
    std::string method, uri;
    std::int64_t bytes = 0;
    // Reading stops at the first line that does not parse as two words and a number, and a missing
    // log gives 0. The rfind(APrefix, 0) == 0 test is a prefix test.
    while (in >> method >> uri >> bytes)
        if (method == "GET" && uri.rfind(APrefix, 0) == 0)
            total += bytes;
    return total;
}

} // namespace OrvoBench
