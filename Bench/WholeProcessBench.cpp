// The journey of a user with the packed setup, whole processes, next to the svn command doing the
// same work, over Apache httpd with mod_dav_svn on 127.0.0.1.
//
//   bench_whole_process run [--files N] [--bytes B] [--rounds R] [--setup portable|developer]
//       builds a repository of N files (default 2000) of 100 to B bytes (default 20000) in
//       folders of 100 at r1, and three more revisions that rewrite 0.1%, 1% and 10% of the files
//       (at least one), spread over the folders; serves it and packs one setup per revision (a new
//       release each). Then, R times (default 1) in a new root:
//       - install: the r1 setup with -SILENTMODE, beside `svn checkout` and beside `svn checkout`
//         followed by `cp -a` of the working copy into place;
//       - one update per revision: the next setup over the installation, beside `svn update` of
//         the svn working copy to the same revision;
//       - a start with nothing to do: the last setup again, beside `svn update` with nothing new.
//       Prints wall time, processor time and the peak resident memory of the whole process tree
//       of each run, the ratio setup / svn, and the setup log's steps of the 1% update. The
//       repository is kept for the next run under ORVOBENCH_CACHE (default
//       /var/cache/orvostore-bench; empty: no cache). ORVOBENCH_KEEP keeps the work folder.
#include "ChildRun.h"
#include "RepositoryCache.h"
#include "Fixtures/HttpServers.h"
#include "Fixtures/SetupDescriptorJson.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace OrvoTest;

namespace {

using OrvoBench::EndBenchRun;
using OrvoBench::FillRepositoryCached;
using OrvoBench::LoadAverage;
using OrvoBench::MakeWebReadableWorkFolder;
using OrvoBench::PrintSetupLogSteps;
using OrvoBench::RunChild;
using OrvoBench::TRun;

constexpr const char* kSetupId = "7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
constexpr std::int64_t kFirstRelease = 40200;

// The change levels of the updates, in per mille of the files.
constexpr int kChangePerMille[] = {1, 10, 100};

std::string Arg(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

std::string FilePath(int i) { return "m" + std::to_string(i / 100) + "/voce" + std::to_string(i) + ".txt"; }

std::string FileText(int i, int generation, std::size_t size)
{
    const std::string line =
        "riga " + std::to_string(i) + " del modulo, edizione " + std::to_string(generation) + "\n";
    std::string bytes(size, '\0');
    for (std::size_t p = 0; p < size; ++p)
        bytes[p] = line[p % line.size()];
    return bytes;
}

// The files a change level rewrites: every (1000 / per mille)-th, shifted per level.
std::vector<int> ChangedFiles(int files, int level)
{
    const int count = std::max(1, files * kChangePerMille[level] / 1000);
    const int step = std::max(1, files / count);
    std::vector<int> changed;
    for (int i = (level * 7) % step; i < files && static_cast<int>(changed.size()) < count; i += step)
        changed.push_back(i);
    return changed;
}

// All revisions as one dump stream loaded with svnadmin: a commit of thousands of files through
// a working copy takes minutes, the load seconds.
void FillRepository(TSvnRepository& repo, const std::string& work, int files, int maxBytes)
{
    const std::string dumpFile = work + "/content.dump";
    {
        std::ofstream dump(dumpFile, std::ios::binary);
        const std::string noProps = "PROPS-END\n";
        const auto revisionHeader = [&](int revision) {
            const std::string props = "K 7\nsvn:log\nV 5\nbench\nPROPS-END\n";
            dump << "Revision-number: " << revision << "\nProp-content-length: " << props.size()
                 << "\nContent-length: " << props.size() << "\n\n" << props << "\n";
        };
        const auto fileNode = [&](int i, const char* action, const std::string& bytes) {
            dump << "Node-path: " << FilePath(i) << "\nNode-kind: file\nNode-action: " << action
                 << "\nProp-content-length: " << noProps.size() << "\nText-content-length: " << bytes.size()
                 << "\nContent-length: " << noProps.size() + bytes.size() << "\n\n" << noProps << bytes << "\n\n";
        };
        std::mt19937_64 gen(4242);
        std::vector<std::size_t> sizes;
        for (int i = 0; i < files; ++i)
            sizes.push_back(100 + gen() % static_cast<std::uint64_t>(std::max(1, maxBytes - 100)));
        dump << "SVN-fs-dump-format-version: 2\n\n";
        revisionHeader(1);
        for (int i = 0; i < files; ++i) {
            if (i % 100 == 0)
                dump << "Node-path: m" << i / 100 << "\nNode-kind: dir\nNode-action: add\nProp-content-length: "
                     << noProps.size() << "\nContent-length: " << noProps.size() << "\n\n" << noProps << "\n\n";
            fileNode(i, "add", FileText(i, 1, sizes[static_cast<std::size_t>(i)]));
        }
        for (int level = 0; level < static_cast<int>(std::size(kChangePerMille)); ++level) {
            revisionHeader(level + 2);
            for (const int i : ChangedFiles(files, level))
                fileNode(i, "change", FileText(i, level + 2, sizes[static_cast<std::size_t>(i)]));
        }
    }
    RunToolOrThrow({"/bin/sh", "-c", "exec svnadmin load -q \"$0\" < \"$1\"", repo.Path(), dumpFile});
    fs::remove(dumpFile);
}

std::string ReadFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t LineCount(const std::string& file)
{
    const std::string text = ReadFile(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string PackSetup(const nlohmann::json& ADescriptor, const std::string& AFolder, const std::string& AName,
                      const std::string& AKind)
{
    if (AKind == "developer")
        return PackSetupProgram(ADescriptor, AFolder, AName);
#ifdef ORVOBENCH_PORTABLE_TEMPLATE
    fs::create_directories(AFolder);
    const std::string descriptor = AFolder + AName + ".json";
    std::ofstream(descriptor) << ADescriptor.dump(2);
    const std::string setup = AFolder + AName;
    RunToolOrThrow({ORVOSTORE_PACK_EXE, "--template", ORVOBENCH_PORTABLE_TEMPLATE, "--descriptor", descriptor,
                    "--output", setup});
    return setup;
#else
    throw std::runtime_error("this build makes no portable setup: use --setup developer");
#endif
}

struct TRow {
    std::string Name;
    TRun Setup;
    double SvnSeconds = 0;
    std::string SvnWhat;
};

void PrintRow(const TRow& ARow)
{
    std::printf("%-22s | %7.2f s %6.2f s %8ld KB | %7.2f s  %-22s | %6.2f | %s\n", ARow.Name.c_str(),
                ARow.Setup.Seconds, ARow.Setup.CpuSeconds, ARow.Setup.TreePeakKb, ARow.SvnSeconds,
                ARow.SvnWhat.c_str(), ARow.Setup.Seconds / std::max(1e-6, ARow.SvnSeconds), LoadAverage().c_str());
    std::fflush(stdout);
}

class TJourney {
public:
    TJourney(std::string AWork, const TDescriptorApp& AApp, int AFiles) : FWork(std::move(AWork)), FApp(AApp), FFiles(AFiles) {}

    std::vector<TRow> Run(const std::vector<std::string>& ASetups)
    {
        const std::string root = FWork + "/root";
        fs::remove_all(root);
        fs::remove_all(Wc());
        fs::remove_all(FWork + "/placed");
        for (const char* sub : {"/tmp", "/run"})
            fs::create_directories(root + sub);
        chmod((root + "/run").c_str(), 0700);
        setenv("ORVOSTORE_ROOT", root.c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("ORVOSTORE_FRONTEND", "console", 1);
        const std::string log = root + "/tmp/~OrvoStoreSetup/Log/Calc.aclog";

        std::vector<TRow> rows;
        TRow install{"install", Setup(ASetups[0], 1), 0, ""};
        const TRun checkout = Svn({"checkout", FApp.SvnUrl + "@1", Wc()});
        const TRun copy = RunChild({"cp", "-a", Wc(), FWork + "/placed"});
        install.SvnSeconds = checkout.Seconds;
        install.SvnWhat = "checkout";
        rows.push_back(install);
        install.SvnSeconds = checkout.Seconds + copy.Seconds;
        install.SvnWhat = "checkout + cp -a";
        rows.push_back(install);
        std::size_t logFrom = 0;
        for (std::size_t level = 0; level < std::size(kChangePerMille); ++level) {
            const int revision = static_cast<int>(level) + 2;
            if (kChangePerMille[level] == 10)
                logFrom = LineCount(log);
            TRow row{"update " + PerMilleText(kChangePerMille[level]) + " (" +
                         std::to_string(ChangedFiles(FFiles, static_cast<int>(level)).size()) + " files)",
                     Setup(ASetups[level + 1], revision), 0, "update"};
            row.SvnSeconds = Svn({"update", "-r", std::to_string(revision), Wc()}).Seconds;
            rows.push_back(row);
            if (kChangePerMille[level] == 10)
                PrintSetupLogSteps(log, "setup log of the 1% update (seconds since the previous step):", logFrom);
        }
        const int last = static_cast<int>(std::size(kChangePerMille)) + 1;
        TRow nothing{"start, nothing to do", Setup(ASetups.back(), last), 0, "update, nothing new"};
        nothing.SvnSeconds = Svn({"update", Wc()}).Seconds;
        rows.push_back(nothing);
        return rows;
    }

    bool Failed() const { return FFailed; }

private:
    std::string Wc() const { return FWork + "/wc"; }

    static std::string PerMilleText(int APerMille)
    {
        return APerMille % 10 == 0 ? std::to_string(APerMille / 10) + "%" : "0." + std::to_string(APerMille) + "%";
    }

    TRun Svn(std::vector<std::string> AArgs)
    {
        std::vector<std::string> argv{"svn", "-q", "--non-interactive", "--no-auth-cache", "--config-dir",
                                      FWork + "/svn-config", "--username", FApp.User, "--password", FApp.Password};
        argv.insert(argv.begin() + 1, AArgs.begin(), AArgs.end());
        TRun run = RunChild(argv);
        if (run.ExitCode != 0) {
            std::cerr << "svn " << AArgs[0] << " failed (" << run.ExitCode << ")\n";
            FFailed = true;
        }
        return run;
    }

    // One run of a setup, and a check that the installation holds the revision's files.
    TRun Setup(const std::string& ASetup, int ARevision)
    {
        TRun run = RunChild({ASetup, "-SILENTMODE", "-FORCECONNECTION"});
        const std::string installed = FWork + "/root/opt/Orvo/Calc/";
        // Each changed file holds the text of the last revision up to ARevision that wrote it.
        std::map<int, int> generation;
        for (int level = 0; level + 2 <= ARevision; ++level)
            for (const int i : ChangedFiles(FFiles, level))
                generation[i] = level + 2;
        bool whole = run.ExitCode == 0;
        for (const auto& [i, edition] : generation)
            if (whole && ReadFile(installed + FilePath(i)).find("edizione " + std::to_string(edition) + "\n") ==
                             std::string::npos)
                whole = false;
        if (!whole) {
            std::cerr << "setup of r" << ARevision << " failed or left old content (exit " << run.ExitCode << ")\n";
            FFailed = true;
        }
        return run;
    }

    std::string FWork;
    TDescriptorApp FApp;
    int FFiles;
    bool FFailed = false;
};

int Run(int argc, char** argv)
{
    const int files = std::stoi(Arg(argc, argv, "--files", "2000"));
    const int maxBytes = std::stoi(Arg(argc, argv, "--bytes", "20000"));
    const int rounds = std::stoi(Arg(argc, argv, "--rounds", "1"));
    const std::string kind = Arg(argc, argv, "--setup", "portable");
    if (kind != "portable" && kind != "developer")
        throw std::runtime_error("--setup is portable or developer");
    const std::string work = MakeWebReadableWorkFolder("orvowhole-");
    int rc = 0;
    try {
        TSvnHttpServer server(work + "/apache");
        TSvnRepository& repo = server.Repository("calc");
        FillRepositoryCached(repo, "whole-" + std::to_string(files) + "-" + std::to_string(maxBytes),
                             [&] { FillRepository(repo, work, files, maxBytes); });
        repo.ServeAsWebUser();
        server.Start();
        TSetupServiceFixture service;
        // The download server, as a user's setup finds it: this application has no package
        // description there, which the server answers at once.
        fs::create_directories(work + "/download/OrvoStore");
        TNginxServer download(work + "/download");
        download.Start();
        setenv("ORVOSTORE_DOWNLOAD_BASE", download.BaseUrl().c_str(), 1);

        TDescriptorApp app;
        app.SetupId = kSetupId;
        app.Name = "Calc";
        app.SvnUrl = server.Url("calc");
        app.User = server.Options().User;
        app.Password = server.Options().Password;
        app.ControlPanelUninstall = true;
        app.StartShortcut = true;
        std::vector<std::string> setups;
        for (int revision = 1; revision <= static_cast<int>(std::size(kChangePerMille)) + 1; ++revision) {
            app.Release = kFirstRelease + revision - 1;
            app.Revision = revision;
            setups.push_back(PackSetup(SetupDescriptorJson(app, {}), work + "/setup/",
                                       "calc-setup-r" + std::to_string(revision), kind));
        }
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");

        std::printf("%d files of 100 to %d bytes, %s setup\n", files, maxBytes, kind.c_str());
        std::printf("%-22s | %-30s | %-32s | %-6s | %s\n", "run", "setup (wall, cpu, tree peak)", "svn (wall, what)",
                    "ratio", "load");
        std::map<std::string, std::vector<double>> ratios;
        std::vector<std::string> order;
        for (int round = 1; round <= rounds; ++round) {
            TJourney journey(work, app, files);
            for (const TRow& row : journey.Run(setups)) {
                PrintRow(row);
                const std::string key = row.Name + " / " + row.SvnWhat;
                if (ratios[key].empty())
                    order.push_back(key);
                ratios[key].push_back(row.Setup.Seconds / std::max(1e-6, row.SvnSeconds));
            }
            if (journey.Failed())
                rc = 1;
        }
        std::printf("medians of %d round(s), setup / svn:\n", rounds);
        for (const std::string& key : order) {
            std::vector<double>& values = ratios[key];
            std::sort(values.begin(), values.end());
            std::printf("  %-50s %6.2f\n", key.c_str(), values[values.size() / 2]);
        }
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
    if (mode == "run")
        return Run(argc, argv);
    std::cerr << "usage: bench_whole_process run [--files N] [--bytes B] [--rounds R] [--setup portable|developer]\n";
    return 2;
}
