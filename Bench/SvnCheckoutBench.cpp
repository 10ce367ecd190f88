// Checkout speed and memory of TSvnEngine next to the svn command, over Apache httpd with
// mod_dav_svn on 127.0.0.1.
//
//   bench_svn_checkout run [--files N] [--mb M] [--rounds R]
//       builds a repository of N files (default 2000) totalling about M MB (default 200) of
//       mixed sizes, serves it, then checks it out R times (default 2) with each client, each
//       checkout in its own child process, alternating which goes first; prints wall time and peak resident memory (wait4's
//       ru_maxrss) per client and the time ratio engine / svn. A second, quarter-size repository
//       shows whether peak memory grows with the repository's size.
//   bench_svn_checkout engine-checkout <url> <wc> <user> <password> <runtime-dir>
//       the engine side: one TSvnEngine.Checkout (used by "run").
#include "ChildRun.h"
#include "Fixtures/SvnServer.h"
#include "Transfer/SvnEngine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace OrvoTest;

namespace {

using OrvoBench::RunChild;
using OrvoBench::TRun;

// N files of mixed sizes adding up to about totalBytes: many small text files, some medium,
// a few large ones; half of the content random (incompressible), half repetitive text.
void FillRepository(TSvnRepository& repo, int files, std::int64_t totalBytes)
{
    std::mt19937_64 gen(12345);
    std::vector<double> weights;
    double sum = 0;
    for (int i = 0; i < files; ++i) {
        const int bucket = i % 100;
        double w = bucket < 80 ? 1 + (gen() % 8) : bucket < 97 ? 20 + (gen() % 60) : 300 + (gen() % 300);
        weights.push_back(w);
        sum += w;
    }
    std::vector<std::string> actions;
    for (int d = 0; d < files / 50 + 1; ++d)
        actions.insert(actions.end(), {"mkdir", "d" + std::to_string(d)});
    const std::string contentDir = repo.Path() + ".content";
    fs::create_directories(contentDir);
    for (int i = 0; i < files; ++i) {
        const auto size = static_cast<std::size_t>(weights[static_cast<std::size_t>(i)] / sum * static_cast<double>(totalBytes));
        std::string bytes(size, '\0');
        if (i % 2 == 0) {
            for (auto& c : bytes)
                c = static_cast<char>(gen() & 0xff);
        } else {
            const std::string line = "riga di testo " + std::to_string(i) + " dell'applicazione\n";
            for (std::size_t p = 0; p < size; ++p)
                bytes[p] = line[p % line.size()];
        }
        const std::string file = contentDir + "/f" + std::to_string(i);
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        actions.insert(actions.end(), {"put", file, "d" + std::to_string(i / 50) + "/file" + std::to_string(i) + ".dat"});
    }
    repo.Commit(actions, "bench content");
    fs::remove_all(contentDir);
}

int EngineCheckout(char** argv)
{
    OrvoStore::TSvnEngine engine(argv[6], argv[4], argv[5], argv[2], argv[3], {});
    bool failed = false;
    engine.OnCancel = [&](bool&, OrvoStore::TOpCancel&, const std::exception* e) {
        if (e) {
            std::cerr << "engine: " << e->what() << "\n";
            failed = true;
        }
    };
    return engine.Checkout(0) && !failed ? 0 : 1;
}

std::string Arg(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

int Run(int argc, char** argv)
{
    const int files = std::stoi(Arg(argc, argv, "--files", "2000"));
    const std::int64_t megabytes = std::stoll(Arg(argc, argv, "--mb", "200"));
    const int rounds = std::stoi(Arg(argc, argv, "--rounds", "2"));
    const char* tmp = std::getenv("TMPDIR");
    std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvobench-XXXXXX";
    if (!mkdtemp(work.data()))
        throw std::runtime_error("cannot create the bench folder");
    chmod(work.c_str(), 0755); // Apache's children (www-data) read the repositories below it
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int rc = 0;
    try {
        TSvnHttpServer server(work + "/apache");
        struct TSize {
            std::string Name;
            int Files;
            std::int64_t Bytes;
        };
        const std::vector<TSize> sizes = {{"full", files, megabytes << 20},
                                          {"quarter", files / 4, (megabytes << 20) / 4}};
        for (const auto& s : sizes) {
            std::cerr << "building repository " << s.Name << " (" << s.Files << " files, "
                      << (s.Bytes >> 20) << " MB)...\n";
            FillRepository(server.Repository(s.Name), s.Files, s.Bytes);
        }
        server.Start();
        const auto& o = server.Options();
        std::printf("%-8s %6s %7s | %-9s %9s %12s | %-9s %9s %12s | %7s\n", "repo", "files", "MB",
                    "client", "seconds", "peak RSS KB", "client", "seconds", "peak RSS KB", "ratio");
        for (const auto& s : sizes) {
            for (int r = 0; r < rounds; ++r) {
                const std::string url = server.Url(s.Name);
                const std::string wcSvn = work + "/wc-svn", wcEngine = work + "/wc-engine";
                fs::remove_all(wcSvn);
                fs::remove_all(wcEngine);
                auto runSvn = [&] {
                    return RunChild({"svn", "checkout", "-q", "--non-interactive", "--no-auth-cache",
                                     "--config-dir", work + "/svn-config", "--username", o.User,
                                     "--password", o.Password, url, wcSvn});
                };
                auto runEngine = [&] {
                    return RunChild({self, "engine-checkout", url, wcEngine, o.User, o.Password,
                                     work + "/engine-runtime"});
                };
                // Alternate which client goes first, so neither always meets cold server caches.
                TRun svn, engine;
                if (r % 2 == 0) {
                    svn = runSvn();
                    engine = runEngine();
                } else {
                    engine = runEngine();
                    svn = runSvn();
                }
                if (svn.ExitCode != 0 || engine.ExitCode != 0) {
                    std::cerr << "checkout failed: svn " << svn.ExitCode << ", engine " << engine.ExitCode << "\n";
                    rc = 1;
                }
                std::printf("%-8s %6d %7lld | %-9s %9.2f %12ld | %-9s %9.2f %12ld | %7.3f\n", s.Name.c_str(),
                            s.Files, static_cast<long long>(s.Bytes >> 20), "svn", svn.Seconds, svn.PeakKb,
                            "TSvnEngine", engine.Seconds, engine.PeakKb, engine.Seconds / svn.Seconds);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "bench failed: " << e.what() << "\n";
        rc = 1;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "engine-checkout" && argc == 7)
        return EngineCheckout(argv);
    if (mode == "run")
        return Run(argc, argv);
    std::cerr << "usage: bench_svn_checkout run [--files N] [--mb M] [--rounds R]\n"
                 "       bench_svn_checkout engine-checkout <url> <wc> <user> <password> <runtime-dir>\n";
    return 2;
}
