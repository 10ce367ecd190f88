// An application of many small files installed by the whole setup program, next to `svn checkout`
// of the same repository, over Apache httpd with mod_dav_svn on 127.0.0.1.
//
//   bench_scale run [--files N] [--bytes B] [--rounds R] [--setup portable|developer]
//       builds a repository of N files (default 70000) of 100 to B bytes (default 3000) of text,
//       100 to a folder, serves it, packs a setup of it and then, R times (default 2), runs
//       `svn checkout` of the repository and the packed setup with -SILENTMODE into an empty
//       root, each as a child process, one after the other. Prints for each run the wall time,
//       the processor time and the peak resident memory of the whole process tree (the setup,
//       the temporary copy it waits for and their children, summed, sampled every 10 ms; the
//       largest single process beside it), the load average, the ratio setup / svn of the pair,
//       peak memory per file, and where the setup's time went (the steps of its log). With
//       ORVOBENCH_KEEP set the work folder is kept and named at the end. The repository is
//       kept for the next run under ORVOBENCH_CACHE (see RepositoryCache.h).
#include "ChildRun.h"
#include "RepositoryCache.h"
#include "Fixtures/SetupDescriptorJson.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/SvnServer.h"

#include <algorithm>
#include <chrono>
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

constexpr const char* SetupId = "7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

std::string Arg(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

// N text files of 100 to maxBytes bytes in folders of 100, in one revision. The revision is
// written as a dump stream and loaded with svnadmin: an import of tens of thousands of files
// through a working copy takes many minutes, the load well under one.
void FillRepository(TSvnRepository& repo, const std::string& work, int files, int maxBytes)
{
    const std::string dumpFile = work + "/content.dump";
    {
        std::ofstream dump(dumpFile, std::ios::binary);
        const std::string props = "K 7\nsvn:log\nV 5\nbench\nPROPS-END\n";
        dump << "SVN-fs-dump-format-version: 2\n\nRevision-number: 1\nProp-content-length: " << props.size()
             << "\nContent-length: " << props.size() << "\n\n" << props << "\n";
        const std::string noProps = "PROPS-END\n";
        std::mt19937_64 gen(4242);
        for (int i = 0; i < files; ++i) {
            const std::string folder = "m" + std::to_string(i / 100);
            if (i % 100 == 0)
                dump << "Node-path: " << folder << "\nNode-kind: dir\nNode-action: add\nProp-content-length: "
                     << noProps.size() << "\nContent-length: " << noProps.size() << "\n\n" << noProps << "\n\n";
            const std::size_t size = 100 + gen() % static_cast<std::uint64_t>(std::max(1, maxBytes - 100));
            const std::string line = "riga " + std::to_string(i) + " del modulo dell'applicazione\n";
            std::string bytes(size, '\0');
            for (std::size_t p = 0; p < size; ++p)
                bytes[p] = line[p % line.size()];
            dump << "Node-path: " << folder << "/voce" << i << ".txt\nNode-kind: file\nNode-action: add\n"
                 << "Prop-content-length: " << noProps.size() << "\nText-content-length: " << size
                 << "\nContent-length: " << noProps.size() + size << "\n\n" << noProps << bytes << "\n\n";
        }
    }
    RunToolOrThrow({"/bin/sh", "-c", "exec svnadmin load -q \"$0\" < \"$1\"", repo.Path(), dumpFile});
    fs::remove(dumpFile);
}

std::int64_t CountFiles(const std::string& root)
{
    std::int64_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().filename() == ".svn" || it->path().filename() == ".InstallInfo") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec))
            ++n;
    }
    return n;
}

// The setup under test: "portable" is the single file a user downloads (the first stage, the
// carried run-time unpacked once into the private folder, the windows module loaded only with a
// display); "developer" is the build's own program on the system's libraries.
std::string PackScaleSetup(const nlohmann::json& ADescriptor, const std::string& AWork, const std::string& AKind)
{
    if (AKind == "developer")
        return PackSetupProgram(ADescriptor, AWork + "/setup/", "calc-setup");
#ifdef ORVOBENCH_PORTABLE_TEMPLATE
    fs::create_directories(AWork + "/setup");
    const std::string descriptor = AWork + "/setup/calc.json";
    std::ofstream(descriptor) << ADescriptor.dump(2);
    const std::string setup = AWork + "/setup/calc-setup";
    RunToolOrThrow({ORVOSTORE_PACK_EXE, "--template", ORVOBENCH_PORTABLE_TEMPLATE, "--descriptor", descriptor,
                    "--output", setup});
    return setup;
#else
    throw std::runtime_error("this build makes no portable setup: use --setup developer");
#endif
}

int Run(int argc, char** argv)
{
    const int files = std::stoi(Arg(argc, argv, "--files", "70000"));
    const int maxBytes = std::stoi(Arg(argc, argv, "--bytes", "3000"));
    const int rounds = std::stoi(Arg(argc, argv, "--rounds", "2"));
    const std::string kind = Arg(argc, argv, "--setup", "portable");
    if (kind != "portable" && kind != "developer")
        throw std::runtime_error("--setup is portable or developer");
    const std::string work = MakeWebReadableWorkFolder("orvobench-");
    int rc = 0;
    try {
        TSvnHttpServer server(work + "/apache");
        TSvnRepository& repo = server.Repository("calc");
        FillRepositoryCached(repo, "scale-" + std::to_string(files) + "-" + std::to_string(maxBytes),
                             [&] { FillRepository(repo, work, files, maxBytes); });
        const int revision = repo.Head();
        repo.ServeAsWebUser();
        server.Start();
        TSetupServiceFixture service; // the setup reports its steps to it, as to the maker's

        TDescriptorApp app;
        app.SetupId = SetupId;
        app.Release = 40200;
        app.Name = "Calc";
        app.SvnUrl = server.Url("calc");
        app.Revision = revision;
        app.User = server.Options().User;
        app.Password = server.Options().Password;
        app.ControlPanelUninstall = true;
        app.StartShortcut = true;
        const std::string setup = PackScaleSetup(SetupDescriptorJson(app, {}), work, kind);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");

        std::printf("%d files of 100 to %d bytes, revision %d\n", files, maxBytes, revision);
        std::printf("%-7s | %-31s | %-31s | %s\n", "round", "svn checkout (wall, cpu, peak)",
                    "setup -SILENTMODE (wall, cpu, peak)", "setup / svn time, peak per file");
        std::vector<double> ratios;
        for (int round = 1; round <= rounds; ++round) {
            const std::string wc = work + "/wc";
            TRun svn = RunChild({"svn", "checkout", "-q", "--non-interactive", "--no-auth-cache", "--config-dir",
                                 work + "/svn-config", "--username", app.User, "--password", app.Password,
                                 app.SvnUrl + "@" + std::to_string(revision), wc});
            fs::remove_all(wc);

            const std::string root = work + "/root";
            fs::remove_all(root);
            fs::create_directories(root + "/tmp");
            fs::create_directories(root + "/run");
            chmod((root + "/run").c_str(), 0700);
            setenv("ORVOSTORE_ROOT", root.c_str(), 1);
            setenv("TMPDIR", (root + "/tmp").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
            setenv("ORVOSTORE_FRONTEND", "console", 1);
            TRun engine = RunChild({setup, "-SILENTMODE", "-FORCECONNECTION"});
            const std::int64_t installed = CountFiles(root + "/opt/Orvo/Calc");
            if (svn.ExitCode != 0 || engine.ExitCode != 0 || installed != files) {
                std::cerr << "run failed: svn " << svn.ExitCode << ", setup " << engine.ExitCode << ", "
                          << installed << " of " << files << " files installed\n";
                rc = 1;
            }
            const double ratio = engine.Seconds / std::max(1e-6, svn.Seconds);
            ratios.push_back(ratio);
            std::printf("%-7d | %7.2f s %7.2f s %8ld KB | %7.2f s %7.2f s %8ld KB | %6.3f  %6.0f B\n", round,
                        svn.Seconds, svn.CpuSeconds, svn.TreePeakKb, engine.Seconds, engine.CpuSeconds,
                        engine.TreePeakKb, ratio, static_cast<double>(engine.TreePeakKb) * 1024.0 / files);
            std::printf("        | proportional (PSS) tree peak: svn %ld KB, setup %ld KB; largest single process: svn %ld KB, "
                        "setup %ld KB; load average %s\n",
                        svn.TreePssPeakKb, engine.TreePssPeakKb, svn.PeakKb, engine.PeakKb, LoadAverage().c_str());
            std::fflush(stdout);
            if (round == rounds)
                PrintSetupLogSteps(root + "/tmp/~OrvoStoreSetup/Log/Calc.aclog", "setup log (time of the step since the previous one):");
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("setup / svn checkout, median of %d: %.3f\n", rounds, ratios[ratios.size() / 2]);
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
    std::cerr << "usage: bench_scale run [--files N] [--bytes B] [--rounds R] [--setup portable|developer]\n";
    return 2;
}
