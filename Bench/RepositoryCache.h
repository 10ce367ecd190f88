#pragma once
// What the benchmarks of large applications share: the generated repository kept between runs,
// and the machine's load printed beside each figure. Main thread of the benchmark.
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

// The machine's load average (1, 5, 15 minutes): the bench shares its cores with whatever else
// runs.
std::string LoadAverage();

} // namespace OrvoBench
