/*
 * Spawns a child with its standard output sent to /dev/null, then measures it. Wall time runs from
 * just before the spawn to the reap; processor time and the largest single-process resident size
 * come from wait4. A sampler thread calls TreeMemory every 10 ms until the main thread's wait4
 * returns, keeping the largest summed resident and proportional sizes. TreeMemory scans /proc
 * once, mapping each process to its parent and resident size, then walks each process's parents to
 * find those below the root. EndBenchRun removes or keeps a run's work folder.
 */
#include "ChildRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The child gets this process's environment, passed explicitly to posix_spawnp.
extern char** environ;

namespace OrvoBench {

namespace {

// A /proc/<pid>/smaps_rollup field ("Pss:"), in KB; 0 when it cannot be read.
long RollupKb(long APid, const char* AField)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/smaps_rollup", APid);
    FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    char line[256];
    long value = 0;
    const std::size_t length = std::strlen(AField);
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, AField, length) == 0) {
            // The number after the field name, with leading blanks skipped; smaps_rollup gives it
            // in kB.
            value = std::strtol(line + length, nullptr, 10);
            break;
        }
    std::fclose(file);
    return value;
}

struct TTreeMemory {
    long ResidentKb = 0;     // summed: a library two processes share counts twice
    long ProportionalKb = 0; // summed proportional set sizes: shared pages divided among their users
};

// The memory of ARoot and every process below it now: one look at /proc.
TTreeMemory TreeMemory(pid_t ARoot)
{
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, long> resident;
    DIR* proc = opendir("/proc");
    if (!proc)
        return {};
    // statm counts pages: with 4096-byte pages, pageKb is 4, so 250 resident pages give 1000 KB.
    const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* stat = std::fopen(path, "r");
        if (!stat)
            continue;
        char text[1024] = {};
        // A single read of up to 1023 bytes is enough to reach the parent pid, the fourth field.
        const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
        std::fclose(stat);
        text[got] = '\0';
        // "pid (name) state ppid ...": the name may hold blanks and brackets, the last ')' ends it.
        const char* close = std::strrchr(text, ')');
        char state = 0;
        long ppid = 0;
        if (!close || std::sscanf(close + 1, " %c %ld", &state, &ppid) != 2)
            continue;
        std::snprintf(path, sizeof path, "/proc/%ld/statm", pid);
        FILE* statm = std::fopen(path, "r");
        long size = 0, pages = 0;
        if (statm) {
            if (std::fscanf(statm, "%ld %ld", &size, &pages) != 2)
                pages = 0;
            std::fclose(statm);
        }
        parents[static_cast<pid_t>(pid)] = static_cast<pid_t>(ppid);
        // A process whose statm cannot be read still records its parent, with 0 KB, so processes
        // below it are still found.
        resident[static_cast<pid_t>(pid)] = pages * pageKb;
    }
    closedir(proc);
    TTreeMemory total;
    for (const auto& [pid, pages] : resident) {
        // Walks up the parent links starting from the process itself, so ARoot counts too. The
        // walk stops at pid 1, or at a parent missing from this scan because it started or ended
        // meanwhile.
        for (pid_t up = pid; up > 1;) {
            if (up == ARoot) {
                total.ResidentKb += pages;
                // Pss is read in a second look at /proc after the scan; a process that has exited
                // by then adds 0.
                total.ProportionalKb += RollupKb(pid, "Pss:");
                break;
            }
            const auto parent = parents.find(up);
            if (parent == parents.end())
                break;
            up = parent->second;
        }
    }
    return total;
}

} // namespace

TRun RunChild(const std::vector<std::string>& argv)
{
    // args points into the copy's strings, which must stay alive until posix_spawnp has run.
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    // What earlier steps wrote goes to disk first: its writeback must not land on this run's time.
    sync();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected; the child shares this process's standard error.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    std::atomic<bool> ended{false};
    std::atomic<long> treePeak{0}, treePssPeak{0};
    std::thread sampler([&] {
        while (!ended) {
            const TTreeMemory now = TreeMemory(pid);
            if (now.ResidentKb > treePeak)
                treePeak = now.ResidentKb;
            if (now.ProportionalKb > treePssPeak)
                treePssPeak = now.ProportionalKb;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    int status = 0;
    rusage usage{};
    // Blocks until the child ends. On Linux, ru_maxrss is in kilobytes.
    wait4(pid, &status, 0, &usage);
    ended = true;
    sampler.join();
    TRun run;
    // Sampling can miss a short peak or the last moments before the exit, so wait4's
    // single-process peak serves as a lower bound for the tree figure.
    run.TreePeakKb = std::max<long>(treePeak, usage.ru_maxrss);
    run.TreePssPeakKb = treePssPeak;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakKb = usage.ru_maxrss;
    run.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL (9)
    // gives 137.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

int EndBenchRun(const std::string& AWork, int ARc)
{
    // Any value keeps the folder, even an empty one, since only the variable's presence is tested.
    if (std::getenv("ORVOBENCH_KEEP")) {
        std::cerr << "kept: " << AWork << "\n";
        return ARc;
    }
    std::error_code ec;
    // Errors go into ec and are ignored, so a folder that is only partly removed does not throw.
    std::filesystem::remove_all(AWork, ec);
    return ARc;
}

} // namespace OrvoBench
