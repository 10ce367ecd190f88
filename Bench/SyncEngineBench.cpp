// Install and update speed and memory of TSyncEngine next to the svn command, over Apache httpd
// with mod_dav_svn on 127.0.0.1.
//
//   bench_sync_engine run [--files N] [--mb M] [--changes P1,P2,...] [--small-mb S]
//       builds a repository of N files (default 5000) totalling about M MB (default 300) of
//       mixed sizes at r1, and one more revision per change level, each rewriting P percent of
//       the files (default 0.1, 1 and 10), serves it, then
//       - install: TSyncEngine.Install of r1 into an empty install folder, next to
//         `svn checkout` of r1 followed by `cp -a` of the working copy;
//       - one update per change level: TSyncEngine.Install of the next revision over the
//         installation (an update), next to `svn update` of the svn working copy to it;
//       then the same install and a 1% update on an application of N files and S MB (default
//       M / 10), so the output shows whether the cost follows the change or the size.
//       Each run is a child process; prints wall time, peak resident memory (wait4's
//       ru_maxrss), bytes through Apache (its access log), the ratio engine / svn, and where the
//       engine's time went. With ORVOBENCH_KEEP set the work folder (repositories, Apache's
//       configuration and access log, installations) is kept and named at the end.
//   bench_sync_engine engine-install <url> <user> <password> <release> <revision> <timings-file>
//       the engine side: one TSyncEngine.Install under the ORVOSTORE_ROOT and TMPDIR it is given.
#include "ChildRun.h"
#include "Fixtures/SvnServer.h"
#include "Platform/LocalTimeZone.h"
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

using OrvoBench::EndBenchRun;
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
// large; half random, half text) in folders of 50; then one revision per change level, each
// rewriting every (100 / pct)-th file (at least one), shifted so that levels touch other files.
void FillRepository(TSvnRepository& repo, int files, std::int64_t totalBytes, const std::vector<double>& changes)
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
    for (std::size_t level = 0; level < changes.size(); ++level) {
        actions.clear();
        const int step = std::max(1, static_cast<int>(100.0 / std::max(0.001, changes[level]) + 0.5));
        for (int i = static_cast<int>((level * 7 + step / 2) % static_cast<std::size_t>(step)); i < files; i += step) {
            const std::string file = contentDir + "/c" + std::to_string(level) + "_" + std::to_string(i);
            WriteBytes(file, Content(gen, sizeOf(i), i + 1000000 * static_cast<int>(level + 1), i % 2 == 0));
            actions.insert(actions.end(), {"put", file, nameOf(i)});
        }
        repo.Commit(actions, "bench change " + std::to_string(level));
    }
    fs::remove_all(contentDir);
}

// ---- Engine side (child process) ----

int EngineInstall(char** argv)
{
    using namespace OrvoStore;
    Platform::PinLocalTimeZone(); // as the setup program does at its start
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
    Startup().ExecutableFile = ORVOSTORE_SETUP_PROGRAM; // the stripped program a setup is made of

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, double>> marks;
    auto mark = [&](const std::string& what) {
        marks.push_back({what, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()});
    };
    TSyncEngine engine(app, {}, TakeJobContext());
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

void PrintRow(const std::string& what, const TRun& svn, const TRun& engine, std::int64_t svnBytes,
              std::int64_t engineBytes)
{
    std::printf("%-14s | svn %7.2f s %8ld KB %11lld B | engine %7.2f s %8ld KB %11lld B | time %6.3f bytes %6.3f\n",
                what.c_str(), svn.Seconds, svn.PeakKb, static_cast<long long>(svnBytes), engine.Seconds, engine.PeakKb,
                static_cast<long long>(engineBytes), engine.Seconds / std::max(1e-6, svn.Seconds),
                static_cast<double>(engineBytes) / static_cast<double>(std::max<std::int64_t>(1, svnBytes)));
    std::fflush(stdout);
}

std::vector<double> ParseChanges(const std::string& text)
{
    std::vector<double> out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find(',', from);
        if (to == std::string::npos)
            to = text.size();
        out.push_back(std::stod(text.substr(from, to - from)));
        from = to + 1;
    }
    return out;
}

// Install and the updates of one application, served by `server` as repository `name`; the
// engine works under its own root below `work`. Returns the update times (seconds) per level.
std::vector<double> RunApplication(TSvnHttpServer& server, const std::string& name, const std::string& work,
                                   const std::string& self, int files, std::int64_t megabytes,
                                   const std::vector<double>& changes, int& rc)
{
    const auto& o = server.Options();
    const std::string url = server.Url(name);
    const std::string base = work + "/" + name;
    const std::string wcSvn = base + "/wc-svn", installSvn = base + "/install-svn";
    const std::string root = base + "/engine-root";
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
    std::printf("\n== %s: %d files, %lld MB ==\n", name.c_str(), files, static_cast<long long>(megabytes));

    std::int64_t mark = server.AccessLogBytes();
    TRun checkout = RunChild(svnArgs({"checkout", "-q", "-r", "1", url + "@1", wcSvn}));
    const std::int64_t checkoutBytes = server.AccessLogBytes() - mark;
    TRun copy = RunChild({"cp", "-a", wcSvn, installSvn});
    TRun svnInstall;
    svnInstall.Seconds = checkout.Seconds + copy.Seconds;
    svnInstall.CpuSeconds = checkout.CpuSeconds + copy.CpuSeconds;
    svnInstall.PeakKb = std::max(checkout.PeakKb, copy.PeakKb);
    svnInstall.ExitCode = checkout.ExitCode != 0 ? checkout.ExitCode : copy.ExitCode;
    mark = server.AccessLogBytes();
    TRun engineInstall =
        RunChild({self, "engine-install", url, o.User, o.Password, "101", "1", base + "/timeline-install"});
    const std::int64_t installBytes = server.AccessLogBytes() - mark;
    if (svnInstall.ExitCode != 0 || engineInstall.ExitCode != 0) {
        std::cerr << "install failed: svn " << svnInstall.ExitCode << ", engine " << engineInstall.ExitCode << "\n";
        rc = 1;
    }
    std::printf("svn checkout %.2f s + cp -a %.2f s\n", checkout.Seconds, copy.Seconds);
    PrintRow("install", svnInstall, engineInstall, checkoutBytes, installBytes);
    PrintTimeline(base + "/timeline-install");

    std::vector<double> times;
    for (std::size_t level = 0; level < changes.size(); ++level) {
        const std::string revision = std::to_string(level + 2);
        const std::string release = std::to_string(102 + level);
        mark = server.AccessLogBytes();
        TRun svnUpdate = RunChild(svnArgs({"update", "-q", "-r", revision, wcSvn}));
        const std::int64_t svnBytes = server.AccessLogBytes() - mark;
        mark = server.AccessLogBytes();
        const std::string timeline = base + "/timeline-update-" + revision;
        TRun engineUpdate = RunChild({self, "engine-install", url, o.User, o.Password, release, revision, timeline});
        const std::int64_t engineBytes = server.AccessLogBytes() - mark;
        if (svnUpdate.ExitCode != 0 || engineUpdate.ExitCode != 0) {
            std::cerr << "update failed: svn " << svnUpdate.ExitCode << ", engine " << engineUpdate.ExitCode << "\n";
            rc = 1;
        }
        char label[32];
        std::snprintf(label, sizeof label, "update %.1f%%", changes[level]);
        PrintRow(label, svnUpdate, engineUpdate, svnBytes, engineBytes);
        PrintTimeline(timeline);
        times.push_back(engineUpdate.Seconds);
    }
    return times;
}

int Run(int argc, char** argv)
{
    const int files = std::stoi(Arg(argc, argv, "--files", "5000"));
    const std::int64_t megabytes = std::stoll(Arg(argc, argv, "--mb", "300"));
    const std::vector<double> changes = ParseChanges(Arg(argc, argv, "--changes", "0.1,1,10"));
    const std::int64_t smallMegabytes =
        std::stoll(Arg(argc, argv, "--small-mb", std::to_string(std::max<std::int64_t>(1, megabytes / 10))));
    const char* tmp = std::getenv("TMPDIR");
    std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvobench-XXXXXX";
    if (!mkdtemp(work.data()))
        throw std::runtime_error("cannot create the bench folder");
    chmod(work.c_str(), 0755); // Apache's children (www-data) read the repositories below it
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int rc = 0;
    try {
        TSvnHttpServer server(work + "/apache");
        std::cerr << "building repositories (" << files << " files, " << megabytes << " MB and " << smallMegabytes
                  << " MB)...\n";
        FillRepository(server.Repository("app"), files, megabytes << 20, changes);
        FillRepository(server.Repository("small"), files, smallMegabytes << 20, {1.0});
        server.Repository("app").ServeAsWebUser();
        server.Repository("small").ServeAsWebUser();
        server.Start();
        const std::vector<double> large = RunApplication(server, "app", work, self, files, megabytes, changes, rc);
        const std::vector<double> small = RunApplication(server, "small", work, self, files, smallMegabytes, {1.0}, rc);
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (changes[i] == 1.0 && !small.empty())
                std::printf("\nupdate of 1%%: %lld MB %.2f s, %lld MB %.2f s: ratio %.2f\n",
                            static_cast<long long>(megabytes), large[i], static_cast<long long>(smallMegabytes),
                            small[0], large[i] / std::max(1e-6, small[0]));
    } catch (const std::exception& e) {
        std::cerr << "bench failed: " << e.what() << "\n";
        rc = 1;
    }
    return EndBenchRun(work, rc);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "engine-install" && argc == 8)
        return EngineInstall(argv);
    if (mode == "run")
        return Run(argc, argv);
    std::cerr << "usage: bench_sync_engine run [--files N] [--mb M] [--changes P1,P2,...] [--small-mb S]\n"
                 "       bench_sync_engine engine-install <url> <user> <password> <release> <revision> <timings>\n";
    return 2;
}
