#include "RepositoryCache.h"

#include "Fixtures/SvnServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace OrvoBench {

void FillRepositoryCached(OrvoTest::TSvnRepository& ARepo, const std::string& AName, const std::function<void()>& AFill)
{
    const char* set = std::getenv("ORVOBENCH_CACHE");
    const std::string base = set ? set : "/var/cache/orvostore-bench";
    const std::string cache = base.empty() ? std::string() : base + "/" + AName;
    const std::string db = ARepo.Path() + "/db";
    if (!cache.empty() && fs::exists(cache + "/complete")) {
        std::cerr << "repository taken from " << cache << "\n";
        fs::remove_all(db);
        OrvoTest::RunToolOrThrow({"cp", "-a", cache + "/db", db});
        return;
    }
    std::cerr << "building the repository " << AName << "...\n";
    AFill();
    if (cache.empty())
        return;
    try {
        fs::remove_all(cache);
        fs::create_directories(cache);
        OrvoTest::RunToolOrThrow({"cp", "-a", db, cache + "/db"});
        std::ofstream(cache + "/complete") << "made by a benchmark\n";
    } catch (const std::exception& e) {
        std::cerr << "repository not cached: " << e.what() << "\n";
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
