// Install and update speed and memory of TSyncEngine next to the svn command, over Apache httpd
// with mod_dav_svn on 127.0.0.1.
//
//   bench_sync_engine run [--files N] [--mb M] [--change-pct P]
//       builds a repository of N files (default 5000) totalling about M MB (default 300) of
//       mixed sizes at r1, and r2 changing P percent of the files (default 1), serves it, then
//       - install: TSyncEngine.Install of r1 into an empty install folder, next to
//         `svn checkout` of r1 followed by `cp -a` of the working copy;
//       - update: TSyncEngine.Install of r2 over that installation (an update), next to
//         `svn update` of the svn working copy to r2;
//       each in its own child process; prints wall time, peak resident memory (wait4's
//       ru_maxrss) and the time ratio engine / svn, and where the engine's time went.
//   bench_sync_engine engine-install <url> <user> <password> <release> <revision> <timings-file>
//       the engine side: one TSyncEngine.Install under the ORVOSTORE_ROOT and TMPDIR it is given.
#include "ChildRun.h"
#include "Fixtures/SvnServer.h"
#include "Session/StartupContext.h"
#include "Syncronize/SyncEngine.h"
#include "Utils/SystemQueries.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

std::string Content(std::mt19937_64& gen, std::size_t size, int seed, bool random)
{
    std::string bytes(size, '\0');
    if (random) {
        for (auto& c : bytes)
            c = static_cast<char>(gen() & 0xff);
    } else {
        const std::string line = "riga di testo " + std::to_string(seed) + " dell'applicazione\n";
        for (std::size_t p = 0; p < size; ++p)
            bytes[p] = line[p % line.size()];
    }
    return bytes;
}

void WriteBytes(const std::string& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// r1: N files of mixed sizes adding up to about totalBytes (many small, some medium, a few
// large; half random, half text) in folders of 50; r2: every (100 / pct)-th file rewritten.
void FillRepository(TSvnRepository& repo, int files, std::int64_t totalBytes, int changePct)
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
    auto sizeOf = [&](int i) {
        return static_cast<std::size_t>(weights[static_cast<std::size_t>(i)] / sum * static_cast<double>(totalBytes));
    };
    auto nameOf = [](int i) { return "d" + std::to_string(i / 50) + "/file" + std::to_string(i) + ".dat"; };
    std::vector<std::string> actions;
    for (int d = 0; d < files / 50 + 1; ++d)
        actions.insert(actions.end(), {"mkdir", "d" + std::to_string(d)});
    const std::string contentDir = repo.Path() + ".content";
    fs::create_directories(contentDir);
    for (int i = 0; i < files; ++i) {
        const std::string file = contentDir + "/f" + std::to_string(i);
        WriteBytes(file, Content(gen, sizeOf(i), i, i % 2 == 0));
        actions.insert(actions.end(), {"put", file, nameOf(i)});
    }
    repo.Commit(actions, "bench content");
    actions.clear();
    const int step = std::max(1, 100 / std::max(1, changePct));
    for (int i = step / 2; i < files; i += step) {
        const std::string file = contentDir + "/c" + std::to_string(i);
        WriteBytes(file, Content(gen, sizeOf(i), i + 1000000, i % 2 == 0));
        actions.insert(actions.end(), {"put", file, nameOf(i)});
    }
    repo.Commit(actions, "bench change");
    fs::remove_all(contentDir);
}

// ---- Engine side (child process) ----

int EngineInstall(char** argv)
{
    using namespace OrvoStore;
    SetForceConnection(true);
    TAppInfo app;
    TDatiApp& d = app.DatiApp;
    d.ProgramName = "BenchApp";
    d.AppDirName = "BenchApp";
    d.ProgramType = "Std";
    d.Id_RilascioOrvoStore = std::stoll(argv[5]);
    d.Versione = 1;
    d.VersioneStr = "1.00";
    d.Build = "1";
    d.LngExt = "IT";
    d.SvnURL = argv[2];
    d.SvnUser = argv[3];
    d.SvnPwd = argv[4];
    d.SvnRev = std::stoi(argv[6]);
    app.IsMaster = true;
    Startup().MasterApp = d;
    Startup().MasterAppAtStart = d;
    Startup().ExecutableFile = fs::read_symlink("/proc/self/exe").string();

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, double>> marks;
    auto mark = [&](const std::string& what) {
        marks.push_back({what, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()});
    };
    TSyncEngine engine(app, {});
    bool failed = false;
    engine.OnCancel = [&](bool& cancel, TOpCancel&, const std::exception* e) {
        if (e) {
            std::cerr << "engine: " << e->what() << "\n";
            failed = true;
        }
        if (failed)
            cancel = true;
    };
    engine.OnBeforeSvnSync = [&](std::int64_t, const std::string&) { mark("transfer start"); };
    engine.OnSetProgressPerc = [&](std::int64_t) { mark("progress done"); };
    engine.OnInitProgressBar = [&](std::int64_t, const std::string& info) {
        mark(info.empty() ? "unzip start" : info);
    };
    engine.OnInitCompleteInstall = [&](std::int64_t, const std::string&) { mark("complete start"); };
    engine.OnInitInstallFile = [&](std::int64_t, const std::string&) { mark("copy start"); };
    engine.OnInitUninstall = [&](std::int64_t, const std::string&) { mark("remove old start"); };
    engine.Install();
    mark("end");
    std::ofstream out(argv[7]);
    for (const auto& [what, at] : marks)
        out << at << "\t" << what << "\n";
    return !failed && engine.SyncState() == TSyncState::syncInstalled ? 0 : 1;
}

std::string Arg(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

void PrintTimeline(const std::string& file)
{
    std::ifstream in(file);
    double previous = 0;
    std::string line;
    std::printf("    engine timeline (seconds from start; time since the previous mark):\n");
    while (std::getline(in, line)) {
        const double at = std::stod(line.substr(0, line.find('\t')));
        std::printf("      %8.2f  (+%6.2f)  %s\n", at, at - previous, line.substr(line.find('\t') + 1).c_str());
        previous = at;
    }
}

void PrintRow(const char* what, const TRun& svn, const TRun& engine)
{
    std::printf("%-8s | svn %8.2f s %9ld KB | engine %8.2f s %9ld KB | ratio %6.3f\n", what, svn.Seconds, svn.PeakKb,
                engine.Seconds, engine.PeakKb, engine.Seconds / svn.Seconds);
    std::fflush(stdout);
}

int Run(int argc, char** argv)
{
    const int files = std::stoi(Arg(argc, argv, "--files", "5000"));
    const std::int64_t megabytes = std::stoll(Arg(argc, argv, "--mb", "300"));
    const int changePct = std::stoi(Arg(argc, argv, "--change-pct", "1"));
    const char* tmp = std::getenv("TMPDIR");
    std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvobench-XXXXXX";
    if (!mkdtemp(work.data()))
        throw std::runtime_error("cannot create the bench folder");
    chmod(work.c_str(), 0755); // Apache's children (www-data) read the repositories below it
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int rc = 0;
    try {
        TSvnHttpServer server(work + "/apache");
        std::cerr << "building repository (" << files << " files, " << megabytes << " MB, " << changePct
                  << "% changed in r2)...\n";
        FillRepository(server.Repository("app"), files, megabytes << 20, changePct);
        server.Repository("app").ServeAsWebUser();
        server.Start();
        const auto& o = server.Options();
        const std::string url = server.Url("app");
        const std::string wcSvn = work + "/wc-svn", installSvn = work + "/install-svn";
        const std::string root = work + "/engine-root";
        fs::create_directories(root + "/tmp");
        setenv("ORVOSTORE_ROOT", root.c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        const std::vector<std::string> svnBase{"svn", "--non-interactive", "--no-auth-cache", "--config-dir",
                                               work + "/svn-config", "--username", o.User, "--password", o.Password};
        auto svnArgs = [&](std::vector<std::string> args) {
            std::vector<std::string> all = svnBase;
            all.insert(all.begin() + 1, args.begin(), args.end());
            return all;
        };
        std::printf("repository: %d files, %lld MB; r2 changes %d%% of the files\n", files,
                    static_cast<long long>(megabytes), changePct);

        // Install: svn checkout + cp -a, then the engine.
        TRun checkout = RunChild(svnArgs({"checkout", "-q", "-r", "1", url + "@1", wcSvn}));
        TRun copy = RunChild({"cp", "-a", wcSvn, installSvn});
        TRun svnInstall{checkout.Seconds + copy.Seconds, std::max(checkout.PeakKb, copy.PeakKb),
                        checkout.ExitCode != 0 ? checkout.ExitCode : copy.ExitCode};
        const std::int64_t bytesBefore = server.AccessLogBytes();
        TRun engineInstall =
            RunChild({self, "engine-install", url, o.User, o.Password, "101", "1", work + "/timeline-install"});
        const std::int64_t installBytes = server.AccessLogBytes() - bytesBefore;
        if (svnInstall.ExitCode != 0 || engineInstall.ExitCode != 0) {
            std::cerr << "install failed: svn " << svnInstall.ExitCode << ", engine " << engineInstall.ExitCode << "\n";
            rc = 1;
        }
        std::printf("svn checkout %.2f s + cp -a %.2f s\n", checkout.Seconds, copy.Seconds);
        PrintRow("install", svnInstall, engineInstall);
        std::printf("    engine: %lld bytes through Apache\n", static_cast<long long>(installBytes));
        PrintTimeline(work + "/timeline-install");

        // Update to r2.
        TRun svnUpdate = RunChild(svnArgs({"update", "-q", "-r", "2", wcSvn}));
        const std::int64_t updateBefore = server.AccessLogBytes();
        TRun engineUpdate =
            RunChild({self, "engine-install", url, o.User, o.Password, "102", "2", work + "/timeline-update"});
        const std::int64_t updateBytes = server.AccessLogBytes() - updateBefore;
        if (svnUpdate.ExitCode != 0 || engineUpdate.ExitCode != 0) {
            std::cerr << "update failed: svn " << svnUpdate.ExitCode << ", engine " << engineUpdate.ExitCode << "\n";
            rc = 1;
        }
        PrintRow("update", svnUpdate, engineUpdate);
        std::printf("    engine: %lld bytes through Apache (%.2f%% of the install)\n",
                    static_cast<long long>(updateBytes), 100.0 * static_cast<double>(updateBytes) /
                                                             static_cast<double>(std::max<std::int64_t>(1, installBytes)));
        PrintTimeline(work + "/timeline-update");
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
    if (mode == "engine-install" && argc == 8)
        return EngineInstall(argv);
    if (mode == "run")
        return Run(argc, argv);
    std::cerr << "usage: bench_sync_engine run [--files N] [--mb M] [--change-pct P]\n"
                 "       bench_sync_engine engine-install <url> <user> <password> <release> <revision> <timings>\n";
    return 2;
}
