#pragma once
// What the benchmarks of large applications share: the generated repository kept between runs,
// and the machine's load printed beside each figure. Main thread of the benchmark.
#include <cstddef>
#include <functional>
#include <string>

namespace OrvoTest {
class TSvnRepository;
}

namespace OrvoBench {

// Gives ARepo the revisions kept under ORVOBENCH_CACHE/<AName> (default folder
// /var/cache/orvostore-bench; an empty value turns the cache off) when a complete copy is there;
// otherwise makes them with AFill and keeps a copy for the next run. Loading tens of thousands
// of files takes many minutes on a busy machine, the copy seconds.
void FillRepositoryCached(OrvoTest::TSvnRepository& ARepo, const std::string& AName, const std::function<void()>& AFill);

// A new work folder below $TMPDIR (default /tmp) named APrefix + a unique part, readable by
// Apache's children (www-data), which serve the repository below it.
std::string MakeWebReadableWorkFolder(const std::string& APrefix);

// Prints the setup log's steps from line AFromLine on under ATitle, each with the seconds since
// the previous one.
void PrintSetupLogSteps(const std::string& ALogFile, const std::string& ATitle, std::size_t AFromLine = 0);

// The machine's load average (1, 5, 15 minutes): the bench shares its cores with whatever else
// runs.
std::string LoadAverage();

} // namespace OrvoBench
