// The first stage of a packed setup: a static program that needs nothing but the kernel. It
// finds the run-time carried in its own file, unpacks it once into the private resource folder,
// and starts the setup program from there with the carried libraries (and with the carried C
// library when the system's is older than the one the program was built against).
#include "FirstStage/LibraryVersion.h"
#include "FirstStage/RunTimeFolder.h"
#include "FirstStage/RunTimeUnpack.h"
#include "FirstStage/StageBundle.h"
#include "FirstStage/StagePaths.h"
#include "Platform/CarriedRunTime.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace OrvoStore;
using namespace OrvoStore::Stage;

namespace {

// Resources of the setup file that make up the run-time.
constexpr const char* kRunTimeIdResource = "RunTimeId";
constexpr const char* kRunTimeArchives[] = {"RunTimeLibs", "RunTimeProgram"};
// Written by the build into the run-time: the versions of the carried C and C++ libraries.
constexpr const char* kVersionsFile = "versions";
constexpr const char* kProgramFile = "program/orvostore-setup";
constexpr const char* kSystemLoader = "/lib64/ld-linux-x86-64.so.2";

std::string OwnPath()
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        throw std::runtime_error(std::string("cannot read the setup file's path: ") + std::strerror(errno));
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool PlainId(const std::string& id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (const char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::map<std::string, std::string> ReadVersions(const std::string& folder)
{
    std::map<std::string, std::string> values;
    FILE* file = std::fopen((folder + kVersionsFile).c_str(), "re");
    if (!file)
        return values;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (const std::size_t eq = text.find('='); eq != std::string::npos)
            values[text.substr(0, eq)] = text.substr(eq + 1);
    }
    std::fclose(file);
    return values;
}

struct TLaunch {
    std::string Loader;
    std::string LibraryPath;
};

// The system's C library when it is at least as new as the carried one, else the carried one;
// the same for the C++ library (always the carried one with the carried C library).
TLaunch ChooseLibraries(const std::string& folder)
{
    const auto versions = ReadVersions(folder);
    const auto carried = [&](const char* key) {
        const auto it = versions.find(key);
        return it == versions.end() ? TVersion{} : ParseVersion(it->second);
    };
    const TVersion systemC = HighestDefinedVersion(FindSystemLibrary("libc.so.6"), "GLIBC_");
    const bool carriedC = ::access(kSystemLoader, X_OK) != 0 || systemC.empty() ||
                          CompareVersions(systemC, carried("glibc")) < 0;
    bool carriedCxx = carriedC;
    if (!carriedCxx) {
        const TVersion systemCxx = HighestDefinedVersion(FindSystemLibrary("libstdc++.so.6"), "GLIBCXX_");
        carriedCxx = systemCxx.empty() || CompareVersions(systemCxx, carried("glibcxx")) < 0;
    }
    TLaunch launch;
    launch.LibraryPath = folder + "lib";
    if (carriedCxx)
        launch.LibraryPath += ":" + folder + "cxx";
    if (carriedC) {
        launch.LibraryPath += ":" + folder + "libc";
        launch.Loader = folder + "libc/ld-linux-x86-64.so.2";
    } else {
        launch.Loader = kSystemLoader;
    }
    return launch;
}

int Run(int argc, char** argv)
{
    const std::string setupFile = OwnPath();
    const int setupFd = ::open("/proc/self/exe", O_RDONLY);   // handed over: no close-on-exec
    if (setupFd < 0)
        throw std::runtime_error("cannot open " + setupFile + ": " + std::strerror(errno));
    const TStageBundle bundle(setupFd, setupFile);
    const auto idEntry = bundle.Find(kRunTimeIdResource);
    if (!idEntry || idEntry->Size > 64)
        throw std::runtime_error(setupFile + " carries no run-time");
    const std::string id = bundle.Read(*idEntry);
    if (!PlainId(id))
        throw std::runtime_error("the resources of " + setupFile + " are damaged: a wrong run-time name");
    std::vector<TBundleEntry> archives;
    for (const char* name : kRunTimeArchives) {
        const auto entry = bundle.Find(name);
        if (!entry)
            throw std::runtime_error(setupFile + " carries no resource " + name);
        archives.push_back(*entry);
    }

    const TReadyRunTime runTime =
        PrepareRunTime(PrivateResourceFolder(), id, [&](int folderFd, std::vector<TUnpackedFile>& written) {
            for (const TBundleEntry& archive : archives) {
                auto files = UnpackRunTime(folderFd, [&](const auto& sink) { bundle.Stream(archive, sink); });
                written.insert(written.end(), files.begin(), files.end());
            }
        });

    const TLaunch launch = ChooseLibraries(runTime.Folder);
    const std::string program = runTime.Folder + kProgramFile;
    std::vector<std::string> args = {launch.Loader, "--library-path", launch.LibraryPath, program};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    std::vector<char*> argvOut;
    for (std::string& arg : args)
        argvOut.push_back(arg.data());
    argvOut.push_back(nullptr);

    ::setenv(Platform::kSetupFileVariable, setupFile.c_str(), 1);
    ::setenv(Platform::kSetupFdVariable, std::to_string(setupFd).c_str(), 1);
    ::setenv(Platform::kRunTimeVariable, runTime.Folder.c_str(), 1);
    ::setenv(Platform::kRunTimeLockVariable, std::to_string(runTime.LockFd).c_str(), 1);
    ::execv(launch.Loader.c_str(), argvOut.data());
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(errno));
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ERRORE: Impossibile trovare le librerie necessarie per eseguire l'applicazione!\n%s\n",
                     e.what());
        return 1;
    }
}
