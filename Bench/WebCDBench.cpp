// Web-package install speed next to curl + unzip of the same data file, and the bytes sent
// twice when an install is killed halfway through the download, with nginx on 127.0.0.1.
//
//   bench_webcd run [--mb M] [--files N]
//       builds an application of N files (default 600) totalling about M MB (default 300; half
//       of the files compress well, half do not), packs it as a data file, publishes it with
//       its package description on nginx, then
//       - install: TSyncEngine.InstallBoot from the web package into an empty install folder
//         (download, SHA-256 check, unpacking, copy into the install folder), next to
//         `curl -o` of the data file followed by `unzip` into an empty folder; each in its own
//         child process; prints wall time, peak resident memory and the time ratio, and the
//         processor time of each with its ratio;
//       - kill: the same install killed with SIGKILL once half of the data file is on disk,
//         then started again; prints the bytes nginx sent for the file in both runs beyond its
//         size (the bytes sent twice) as a share of the file.
//   bench_webcd engine-install <download base> <root> <tmp>
//       the engine side: one InstallBoot under the ORVOSTORE_ROOT and TMPDIR it is given.
#include "BenchNginx.h"
#include "ChildRun.h"
#include "Fixtures/TestApps.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Syncronize/FilesInfo.h"
#include "Syncronize/SyncEngine.h"
#include "Syncronize/WebCDDispatch.h"
#include "Transfer/Sha256.h"
#include "Utils/SystemQueries.h"
#include "Utils/ZipHelpers.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using OrvoBench::RunChild;
using OrvoBench::TRun;

namespace {

constexpr std::int64_t kRelease = 101;

OrvoStore::TAppInfo BenchApp()
{
    OrvoStore::TAppInfo app = OrvoTest::TestAppInfo("Calc", "http://127.0.0.1:9/svn/calc", kRelease, 1, true, false);
    app.DatiApp.Nome = "Calc_IT";
    app.DatiApp.IsVersioneSviluppo = false;
    app.DllDirSvn.clear();
    return app;
}

std::string Arg(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

// The engine side, in a child process of its own.
int EngineInstall(char** argv)
{
    setenv("ORVOSTORE_DOWNLOAD_BASE", argv[2], 1);
    setenv("ORVOSTORE_ROOT", argv[3], 1);
    setenv("TMPDIR", argv[4], 1);
    setenv("ORVOSTORE_SERVICE_BASE", "http://127.0.0.1:9", 1);
    using namespace OrvoStore;
    SetForceConnection(true);
    const TAppInfo app = BenchApp();
    Startup().MasterApp = app.DatiApp;
    Startup().MasterAppAtStart = app.DatiApp;
    Startup().ExecutableFile = fs::read_symlink("/proc/self/exe").string();
    FetchPackageDescription(Startup().MasterAppAtStart, {});
    Startup().IsWebCDAvailable = IsWebCDAvailable(false);
    Startup().IsUpdateByWebCD = WebCDFlags().IsUpdateByWebCD;
    if (!Startup().IsWebCDAvailable) {
        std::cerr << "no web package found\n";
        return 2;
    }
    TSyncEngine engine(app, {}, TakeJobContext());
    std::string error;
    engine.OnCancel = [&error](bool& cancel, TOpCancel&, const std::exception* e) {
        if (e)
            error = e->what();
        (void)cancel;
    };
    engine.InstallBoot();
    if (engine.SyncState() != TSyncState::syncInstalled) {
        std::cerr << "install failed: " << error << "\n";
        return 1;
    }
    return 0;
}

// Writes the application's working copy as a data file holds it: its files and its
// installation information folder with the file list.
void BuildWorkingCopy(const std::string& folder, int files, std::int64_t megabytes)
{
    using namespace OrvoStore;
    std::mt19937_64 gen(7);
    const std::int64_t perFile = megabytes * 1048576 / files;
    TFileList list;
    for (int i = 0; i < files; ++i) {
        const std::string rel = "data/d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".bin";
        fs::create_directories(fs::path(folder + rel).parent_path());
        std::string bytes(static_cast<std::size_t>(perFile), '\0');
        if (i % 2) {
            for (auto& c : bytes)
                c = static_cast<char>(gen() & 0xff);
        } else {
            const std::string line = "riga " + std::to_string(i) + " di un file di testo dell'applicazione\n";
            for (std::size_t p = 0; p < bytes.size(); ++p)
                bytes[p] = line[p % line.size()];
        }
        std::ofstream(folder + rel, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        TProgressInfo info;
        info.Path = folder + rel;
        info.FileInfo = rel;
        info.ByteMove = perFile;
        list.Add(rel, info);
    }
    for (int d = 0; d < 20; ++d) {
        TProgressInfo info;
        info.FileInfo = "data/d" + std::to_string(d);
        info.IsDir = true;
        list.Add("data/d" + std::to_string(d), info);
    }
    fs::create_directories(folder + ".InstallInfo");
    SaveFileListToFile(folder + ".InstallInfo/Files.info", list);
    std::ofstream(folder + ".InstallInfo/Update.info") << "PK";
}

std::int64_t PartialBytes(const std::string& folder)
{
    std::int64_t bytes = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".parts")
            bytes += static_cast<std::int64_t>(it->file_size(ec));
    return bytes;
}

int Run(int argc, char** argv)
{
    const int files = std::stoi(Arg(argc, argv, "--files", "600"));
    const std::int64_t megabytes = std::stoll(Arg(argc, argv, "--mb", "300"));
    char tmpl[] = "/tmp/orvo-bench-webcd-XXXXXX";
    const std::string work = mkdtemp(tmpl);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    setenv("TMPDIR", (work + "/tmp").c_str(), 1);
    fs::create_directories(work + "/tmp");
    int exitCode = 0;
    {
        const OrvoStore::TAppInfo app = BenchApp();
        const std::string cache = work + "/cache/";
        std::cout << "Building the application (" << files << " files, about " << megabytes << " MB) ...\n";
        BuildWorkingCopy(cache + "~" + std::to_string(kRelease) + "/", files, megabytes);
        const std::string www = work + "/www";
        const std::string dataFile = www + "/Data/" + app.NameDataFile();
        fs::create_directories(www + "/Data");
        int zipped = 0;
        const std::string wc = cache + "~" + std::to_string(kRelease) + "/";
        if (!OrvoStore::ZipFiles(dataFile, {wc, wc + "*.*"}, cache, nullptr, nullptr, nullptr, zipped))
            throw std::runtime_error("cannot pack the data file");
        const std::int64_t size = static_cast<std::int64_t>(fs::file_size(dataFile));
        const std::string info = www + "/OrvoStore/Info/Calc/12/Std_Win32_IT/" + std::to_string(kRelease) + ".info";
        fs::create_directories(fs::path(info).parent_path());
        std::ofstream(info) << "<pacchettoSetup><nome>Calc_IT_" << kRelease
                            << "</nome><options><option installByData=\"true\"/></options><datas><data bytesSize=\"" << size
                            << "\" hashSha256=\"" << OrvoStore::Sha256OfFile(dataFile) << "\" path=\"/Data/"
                            << app.NameDataFile() << "\">" << app.NameDataFile() << "</data></datas></pacchettoSetup>";
        OrvoBench::TBenchNginx nginx(work + "/nginx", www);
        const std::string url = nginx.BaseUrl() + "/Data/" + app.NameDataFile();
        std::cout << "Data file: " << size / 1048576.0 << " MB (" << zipped << " entries)\n";

        const TRun reference = RunChild({"sh", "-c", "curl -sf -o \"$1/ref.data\" \"$2\" && unzip -q -o \"$1/ref.data\" -d \"$1/ref\"",
                                         "sh", work, url});
        const TRun engine = RunChild({self, "engine-install", nginx.BaseUrl(), work + "/root1", work + "/tmp1"});
        if (reference.ExitCode != 0 || engine.ExitCode != 0) {
            std::cerr << "a run failed: curl+unzip " << reference.ExitCode << ", engine " << engine.ExitCode << "\n";
            exitCode = 1;
        }
        std::printf("install   curl+unzip %7.2f s %8ld KB   engine %7.2f s %8ld KB   ratio %.2f\n", reference.Seconds,
                    reference.PeakKb, engine.Seconds, engine.PeakKb, engine.Seconds / reference.Seconds);
        // Processor time says more than wall time on a machine that other work keeps busy.
        std::printf("cpu       curl+unzip %7.2f s               engine %7.2f s               ratio %.2f\n",
                    reference.CpuSeconds, engine.CpuSeconds, engine.CpuSeconds / reference.CpuSeconds);

        // Killed halfway through the download, then started again.
        const std::int64_t sentBefore = nginx.BytesSent("/Data/");
        const std::string partialDir = work + "/tmp2/~OrvoStoreSetup/Cache/1_" + std::to_string(kRelease) + "/DataFiles/";
        const pid_t pid = fork();
        if (pid == 0) {
            execl(self.c_str(), self.c_str(), "engine-install", nginx.BaseUrl().c_str(), (work + "/root2").c_str(),
                  (work + "/tmp2").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        while (PartialBytes(partialDir) < size / 2) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                throw std::runtime_error("the install ended before half of the download");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::int64_t kept = PartialBytes(partialDir);
        const TRun resumed = RunChild({self, "engine-install", nginx.BaseUrl(), work + "/root2", work + "/tmp2"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // nginx logs after the last byte
        const std::int64_t sent = nginx.BytesSent("/Data/") - sentBefore;
        std::printf("kill      kept %.1f MB of %.1f MB; sent in both runs %.1f MB; sent twice %lld bytes (%.2f%% of the file); resumed run %s\n",
                    kept / 1048576.0, size / 1048576.0, sent / 1048576.0, static_cast<long long>(sent - size),
                    100.0 * static_cast<double>(sent - size) / static_cast<double>(size),
                    resumed.ExitCode == 0 ? "installed" : "FAILED");
        if (resumed.ExitCode != 0)
            exitCode = 1;
    }
    fs::remove_all(work);
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "engine-install" && argc == 5)
            return EngineInstall(argv);
        if (mode == "run")
            return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "bench_webcd: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: bench_webcd run [--mb M] [--files N]\n"
                 "       bench_webcd engine-install <download base> <root> <tmp>\n";
    return 2;
}
