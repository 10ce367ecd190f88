#pragma once
// nginx serving a folder on a free port of 127.0.0.1 for the benchmarks, its configuration and
// logs in a folder of the benchmark's own (the test servers of Tests/Fixtures keep theirs in the
// current test's folder, which a benchmark does not have). Stopped when the object goes away.
// Used from the benchmark's main thread.
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace OrvoBench {

class TBenchNginx {
public:
    // Starts nginx with its files in AFolder, serving ARoot; throws std::runtime_error when it
    // does not come up.
    TBenchNginx(const std::string& AFolder, const std::string& ARoot);
    ~TBenchNginx();
    TBenchNginx(const TBenchNginx&) = delete;
    TBenchNginx& operator=(const TBenchNginx&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }
    // Body bytes nginx sent for GETs of paths that begin with APrefix.
    std::int64_t BytesSent(const std::string& APrefix) const;

private:
    std::string FFolder;
    int FPort = 0;
    pid_t FPid = -1;
};

} // namespace OrvoBench
