/*
 * Keeps a benchmark's generated repository db folder in a cache folder and restores it with cp -a.
 * The file also creates a work folder other users can read, prints the timing of a setup log, and
 * reads the load average. A cache entry counts only once its complete marker exists, and the
 * marker is written after the copy, so an interrupted copy is rebuilt on the next run.
 */
#include "RepositoryCache.h"

#include "Fixtures/SvnServer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace OrvoBench {

void FillRepositoryCached(OrvoTest::TSvnRepository& ARepo, const std::string& AName, const std::function<void()>& AFill)
{
    const char* set = std::getenv("ORVOBENCH_CACHE");
    const std::string base = set ? set : "/var/cache/orvostore-bench";
    // An empty ORVOBENCH_CACHE gives an empty path, which turns off both restoring and saving.
    const std::string cache = base.empty() ? std::string() : base + "/" + AName;
    const std::string db = ARepo.Path() + "/db";
    if (!cache.empty() && fs::exists(cache + "/complete")) {
        std::cerr << "repository taken from " << cache << "\n";
        // The repository's own db is replaced whole by the cached copy.
        fs::remove_all(db);
        OrvoTest::RunToolOrThrow({"cp", "-a", cache + "/db", db});
        return;
    }
    std::cerr << "building the repository " << AName << "...\n";
    AFill();
    if (cache.empty())
        return;
    try {
        // Any old or partial entry is removed first. A failure here only prints a message, since
        // the repository itself is already filled.
        fs::remove_all(cache);
        fs::create_directories(cache);
        OrvoTest::RunToolOrThrow({"cp", "-a", db, cache + "/db"});
        std::ofstream(cache + "/complete") << "made by a benchmark\n";
    } catch (const std::exception& e) {
        std::cerr << "repository not cached: " << e.what() << "\n";
    }
}

std::string MakeWebReadableWorkFolder(const std::string& APrefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + APrefix + "XXXXXX";
    if (!mkdtemp(work.data()))
        throw std::runtime_error("cannot create the bench folder");
    // mkdtemp creates the folder with mode 0700; 0755 lets other users enter and read it.
    chmod(work.c_str(), 0755);
    return work;
}

void PrintSetupLogSteps(const std::string& ALogFile, const std::string& ATitle, std::size_t AFromLine)
{
    std::ifstream in(ALogFile);
    double previous = -1;
    std::size_t number = 0;
    std::printf("    %s\n", ATitle.c_str());
    for (std::string line; std::getline(in, line);) {
        // Lines are counted from 0, so exactly AFromLine lines are skipped.
        if (number++ < AFromLine)
            continue;
        std::vector<std::string> fields;
        std::size_t start = 0, pos;
        while ((pos = line.find("; ", start)) != std::string::npos) {
            fields.push_back(line.substr(start, pos - start));
            start = pos + 2;
        }
        fields.push_back(line.substr(start));
        // Fields are separated by "; ". The step time is the last blank-separated word of field 0,
        // read as h:m:s.
        if (fields.size() < 17)
            continue;
        int h = 0, m = 0, s = 0;
        const std::size_t blank = fields[0].rfind(' ');
        if (blank == std::string::npos || std::sscanf(fields[0].c_str() + blank + 1, "%d:%d:%d", &h, &m, &s) != 3)
            continue;
        const double at = h * 3600.0 + m * 60.0 + s;
        // A step at 10:00:05 after one at 10:00:02 prints +3 s. The first step prints +0, followed
        // by field 16 and the first 60 characters of field 9.
        std::printf("      +%4.0f s  %s %s\n", previous < 0 ? 0.0 : at - previous, fields[16].c_str(),
                    fields[9].substr(0, 60).c_str());
        previous = at;
    }
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace OrvoBench
