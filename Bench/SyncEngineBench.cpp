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
//       engine's time went.
//       Every engine install and update runs twice: as a setup without a key, and as a setup
//       that carries the maker's key, with the release manifests signed by `orvostore-pack
//       --sign-release` served by nginx (each in an installation of its own); the signed run's
//       time over the unsigned one is printed per row and at the end, with how many files the
//       signed run hashed. With ORVOBENCH_KEEP set the work folder (repositories, Apache's
//       configuration and access log, manifests, installations) is kept and named at the end.
//   bench_sync_engine engine-install <url> <user> <password> <release> <revision> <timings-file>
//                     [<public key file> <download base>]
//       the engine side: one TSyncEngine.Install under the ORVOSTORE_ROOT and TMPDIR it is given;
//       with a key, as a setup carrying it that fetches the manifests from the download base.
#include "BenchNginx.h"
#include "ChildRun.h"
#include "Fixtures/SvnServer.h"
#include "Descriptor/MakerSignature.h"
#include "Descriptor/ReleaseManifest.h"
#include "Platform/LocalTimeZone.h"
#include "Session/StartupContext.h"
#include "Syncronize/ReleaseTrust.h"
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
#include <sstream>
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

// The benchmark application's descriptor at one release and revision.
OrvoStore::TAppInfo BenchApp(const std::string& AUrl, const std::string& AUser, const std::string& APassword,
                             std::int64_t ARelease, int ARevision)
{
    using namespace OrvoStore;
    TAppInfo app;
    TDatiApp& d = app.DatiApp;
    d.ProgramName = "BenchApp";
    d.AppDirName = "BenchApp";
    d.ProgramType = "Std";
    d.Id_RilascioOrvoStore = ARelease;
    d.Versione = 1;
    d.VersioneStr = "1.00";
    d.Build = "1";
    d.LngExt = "IT";
    d.SvnURL = AUrl;
    d.SvnUser = AUser;
    d.SvnPwd = APassword;
    d.SvnRev = ARevision;
    app.IsMaster = true;
    return app;
}

int EngineInstall(int argc, char** argv)
{
    using namespace OrvoStore;
    Platform::PinLocalTimeZone(); // as the setup program does at its start
    SetForceConnection(true);
    if (argc == 10) {
        // A setup that carries the maker's key: what it installs must match the signed manifest.
        std::ifstream keyFile(argv[8]);
        std::stringstream keyText;
        keyText << keyFile.rdbuf();
        SetSetupMakerKeys(TMakerKeys::Parse(keyText.str()));
        setenv("ORVOSTORE_DOWNLOAD_BASE", argv[9], 1);
    } else {
        SetSetupMakerKeys(TMakerKeys());
    }
    TAppInfo app = BenchApp(argv[2], argv[3], argv[4], std::stoll(argv[5]), std::stoi(argv[6]));
    TDatiApp& d = app.DatiApp;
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

void PrintTimeline(const std::string& file, const char* which = "")
{
    std::ifstream in(file);
    double previous = 0;
    std::string line;
    std::printf("    %sengine timeline (seconds from start; time since the previous mark):\n", which);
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

// The maker's side of the signed runs: a key pair, and the signed manifest of each release,
// written by the maker's tool into the folder nginx serves.
struct TMaker {
    std::string KeyFile;   // the private key
    std::string Www;       // what nginx serves
    std::string Base;      // nginx's base address
};

// Signs the manifest of `name` at `revision` as `release`; the repository is read through its
// file:// address (the same content Apache serves, without its cost in the set-up).
void SignRelease(const TMaker& maker, TSvnHttpServer& server, const std::string& name, int revision,
                 std::int64_t release)
{
    const auto& o = server.Options();
    const std::string out = maker.Www + OrvoStore::ReleaseManifestPath(
                                            BenchApp(server.Url(name), o.User, o.Password, release, revision));
    fs::create_directories(fs::path(out).parent_path());
    const TRun made = RunChild({ORVOSTORE_PACK_PROGRAM, "--sign-release",
                                server.Repository(name).FileUrl() + "@" + std::to_string(revision), "--release",
                                std::to_string(release), "--valid-until", "2099-01-01T00:00:00Z", "--sign",
                                maker.KeyFile, "--out", out});
    if (made.ExitCode != 0)
        throw std::runtime_error("orvostore-pack --sign-release failed for " + name + "@" + std::to_string(revision));
}

// The last "Manifesto del rilascio verificato" line of the logs below `folder` (how many files
// the signed run hashed).
std::string VerifiedLine(const std::string& folder)
{
    std::string found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().extension() != ".aclog")
            continue;
        std::ifstream in(it->path());
        std::string line;
        while (std::getline(in, line))
            if (const auto at = line.find("Manifesto del rilascio verificato"); at != std::string::npos)
                found = line.substr(at);
    }
    return found.empty() ? "no manifest check in the log" : found;
}

// The seconds between the end of the transfer and the start of the installation proper in a
// timeline: where the signed run checks the manifest (near nothing in an unsigned run).
double CheckSpan(const std::string& timeline)
{
    std::ifstream in(timeline);
    double transferEnd = 0;
    std::string line;
    while (std::getline(in, line)) {
        const double at = std::stod(line.substr(0, line.find('\t')));
        const std::string what = line.substr(line.find('\t') + 1);
        if (what == "progress done")
            transferEnd = at;
        else if (what == "complete start")
            return at - transferEnd;
    }
    return 0;
}

// One engine install or update, unsigned and signed, each in its own installation.
struct TEnginePair {
    TRun Unsigned, Signed;
    std::int64_t UnsignedBytes = 0;
    double CheckSeconds = 0; // the signed run's check span less the unsigned run's
};

// Sets the environment of one of the two installations of `base`.
std::string UseInstallation(const std::string& base, bool signedRun)
{
    const std::string root = base + (signedRun ? "/engine-root-signed" : "/engine-root");
    fs::create_directories(root + "/tmp");
    setenv("ORVOSTORE_ROOT", root.c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    return root;
}

// The two runs of a row; which goes first alternates from row to row, so that neither gains
// from the other having warmed Apache's and the system's caches.
TEnginePair RunEnginePair(TSvnHttpServer& server, const TMaker& maker, const std::string& name,
                          const std::string& base, const std::string& self, std::int64_t release, int revision,
                          const std::string& timeline, bool signedFirst)
{
    const auto& o = server.Options();
    const std::vector<std::string> args{self, "engine-install", server.Url(name), o.User, o.Password,
                                        std::to_string(release), std::to_string(revision), timeline};
    TEnginePair pair;
    auto runUnsigned = [&] {
        UseInstallation(base, false);
        const std::int64_t mark = server.AccessLogBytes();
        pair.Unsigned = RunChild(args);
        pair.UnsignedBytes = server.AccessLogBytes() - mark;
    };
    auto runSigned = [&] {
        const std::string root = UseInstallation(base, true);
        std::vector<std::string> signedArgs = args;
        signedArgs.back() = timeline + "-signed";
        signedArgs.insert(signedArgs.end(), {maker.KeyFile + ".pub", maker.Base});
        pair.Signed = RunChild(signedArgs);
        std::printf("    signed run (%s): %s\n", signedFirst ? "first" : "second", VerifiedLine(root + "/tmp").c_str());
    };
    if (signedFirst) {
        runSigned();
        runUnsigned();
    } else {
        runUnsigned();
        runSigned();
    }
    pair.CheckSeconds = CheckSpan(timeline + "-signed") - CheckSpan(timeline);
    return pair;
}

void PrintSignedRow(const std::string& what, const TEnginePair& pair)
{
    std::printf("%-14s | unsigned %7.2f s cpu %6.2f s | signed %7.2f s cpu %6.2f s | signed/unsigned time %6.3f "
                "cpu %6.3f\n",
                what.c_str(), pair.Unsigned.Seconds, pair.Unsigned.CpuSeconds, pair.Signed.Seconds,
                pair.Signed.CpuSeconds, pair.Signed.Seconds / std::max(1e-6, pair.Unsigned.Seconds),
                pair.Signed.CpuSeconds / std::max(1e-6, pair.Unsigned.CpuSeconds));
    std::printf("%-14s | the check itself: %.3f s, %+.2f%% of the unsigned run\n", what.c_str(), pair.CheckSeconds,
                pair.CheckSeconds / std::max(1e-6, pair.Unsigned.Seconds) * 100);
    std::fflush(stdout);
}

struct TSignedCost {
    std::string What;
    double Ratio = 0;       // signed / unsigned wall time
    double CheckShare = 0;  // the check's own time / unsigned wall time
};

// Install and the updates of one application, served by `server` as repository `name`; the
// engine works under its own roots below `work` (one unsigned, one signed). Releases count from
// `firstRelease`. Returns the unsigned update times (seconds) per level; adds the signed runs'
// cost to `costs`.
std::vector<double> RunApplication(TSvnHttpServer& server, const TMaker& maker, const std::string& name,
                                   const std::string& work, const std::string& self, int files,
                                   std::int64_t megabytes, const std::vector<double>& changes,
                                   std::int64_t firstRelease, std::vector<TSignedCost>& costs, int& rc)
{
    const auto& o = server.Options();
    const std::string url = server.Url(name);
    const std::string base = work + "/" + name;
    const std::string wcSvn = base + "/wc-svn", installSvn = base + "/install-svn";
    const std::vector<std::string> svnBase{"svn", "--non-interactive", "--no-auth-cache", "--config-dir",
                                           work + "/svn-config", "--username", o.User, "--password", o.Password};
    auto svnArgs = [&](std::vector<std::string> args) {
        std::vector<std::string> all = svnBase;
        all.insert(all.begin() + 1, args.begin(), args.end());
        return all;
    };
    for (std::size_t revision = 1; revision <= changes.size() + 1; ++revision)
        SignRelease(maker, server, name, static_cast<int>(revision),
                    firstRelease + static_cast<std::int64_t>(revision) - 1);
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
    const TEnginePair install =
        RunEnginePair(server, maker, name, base, self, firstRelease, 1, base + "/timeline-install", false);
    if (svnInstall.ExitCode != 0 || install.Unsigned.ExitCode != 0 || install.Signed.ExitCode != 0) {
        std::cerr << "install failed: svn " << svnInstall.ExitCode << ", engine " << install.Unsigned.ExitCode
                  << ", signed engine " << install.Signed.ExitCode << "\n";
        rc = 1;
    }
    std::printf("svn checkout %.2f s + cp -a %.2f s\n", checkout.Seconds, copy.Seconds);
    PrintRow("install", svnInstall, install.Unsigned, checkoutBytes, install.UnsignedBytes);
    PrintSignedRow("install", install);
    PrintTimeline(base + "/timeline-install");
    PrintTimeline(base + "/timeline-install-signed", "signed ");
    costs.push_back({name + " install", install.Signed.Seconds / std::max(1e-6, install.Unsigned.Seconds),
                     install.CheckSeconds / std::max(1e-6, install.Unsigned.Seconds)});

    std::vector<double> times;
    for (std::size_t level = 0; level < changes.size(); ++level) {
        const int revision = static_cast<int>(level) + 2;
        const std::int64_t release = firstRelease + static_cast<std::int64_t>(level) + 1;
        mark = server.AccessLogBytes();
        TRun svnUpdate = RunChild(svnArgs({"update", "-q", "-r", std::to_string(revision), wcSvn}));
        const std::int64_t svnBytes = server.AccessLogBytes() - mark;
        const std::string timeline = base + "/timeline-update-" + std::to_string(revision);
        const TEnginePair update = RunEnginePair(server, maker, name, base, self, release, revision, timeline, level % 2 == 0);
        if (svnUpdate.ExitCode != 0 || update.Unsigned.ExitCode != 0 || update.Signed.ExitCode != 0) {
            std::cerr << "update failed: svn " << svnUpdate.ExitCode << ", engine " << update.Unsigned.ExitCode
                      << ", signed engine " << update.Signed.ExitCode << "\n";
            rc = 1;
        }
        char label[32];
        std::snprintf(label, sizeof label, "update %.1f%%", changes[level]);
        PrintRow(label, svnUpdate, update.Unsigned, svnBytes, update.UnsignedBytes);
        PrintSignedRow(label, update);
        PrintTimeline(timeline);
        PrintTimeline(timeline + "-signed", "signed ");
        times.push_back(update.Unsigned.Seconds);
        costs.push_back({name + " " + label, update.Signed.Seconds / std::max(1e-6, update.Unsigned.Seconds),
                         update.CheckSeconds / std::max(1e-6, update.Unsigned.Seconds)});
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

        TMaker maker;
        maker.KeyFile = work + "/keys/maker.key";
        maker.Www = work + "/www";
        fs::create_directories(work + "/keys");
        fs::create_directories(maker.Www);
        if (RunChild({ORVOSTORE_PACK_PROGRAM, "--new-key", maker.KeyFile}).ExitCode != 0)
            throw std::runtime_error("orvostore-pack --new-key failed");
        OrvoBench::TBenchNginx nginx(work + "/nginx", maker.Www);
        maker.Base = nginx.BaseUrl();

        std::vector<TSignedCost> costs;
        const std::vector<double> large =
            RunApplication(server, maker, "app", work, self, files, megabytes, changes, 101, costs, rc);
        const std::vector<double> small =
            RunApplication(server, maker, "small", work, self, files, smallMegabytes, {1.0}, 201, costs, rc);
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (changes[i] == 1.0 && !small.empty())
                std::printf("\nupdate of 1%%: %lld MB %.2f s, %lld MB %.2f s: ratio %.2f\n",
                            static_cast<long long>(megabytes), large[i], static_cast<long long>(smallMegabytes),
                            small[0], large[i] / std::max(1e-6, small[0]));
        // Two figures: the whole runs side by side (what a user waits, with the noise of two
        // separate runs) and the check's own span inside the signed run (steady from run to run).
        std::printf("\nverification's cost: signed / unsigned wall time, and the check's own time:\n");
        double worst = 0, worstCheck = 0;
        for (const TSignedCost& cost : costs) {
            std::printf("  %-22s %6.3f  (%+.1f%%)   check %+.2f%%\n", cost.What.c_str(), cost.Ratio,
                        (cost.Ratio - 1) * 100, cost.CheckShare * 100);
            worst = std::max(worst, cost.Ratio);
            worstCheck = std::max(worstCheck, cost.CheckShare);
        }
        std::printf("  largest: runs %+.1f%%, check %+.2f%% (goal: at most +5%%)\n", (worst - 1) * 100,
                    worstCheck * 100);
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
    if (mode == "engine-install" && (argc == 8 || argc == 10))
        return EngineInstall(argc, argv);
    if (mode == "run")
        return Run(argc, argv);
    std::cerr << "usage: bench_sync_engine run [--files N] [--mb M] [--changes P1,P2,...] [--small-mb S]\n"
                 "       bench_sync_engine engine-install <url> <user> <password> <release> <revision> <timings>\n"
                 "                         [<public key file> <download base>]\n";
    return 2;
}
