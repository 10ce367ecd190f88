/*
 * Gives each test a private folder and restores the process environment afterwards, for gtest's
 * listener. OnTestStart makes the folder under the outer TMPDIR, points ORVOSTORE_ROOT and TMPDIR
 * into it, resets the start-up state and takes a snapshot of the off-main-thread read counter.
 * OnTestEnd compares against that snapshot, restores TMPDIR and removes the folder. All of this
 * state is kept in file-level globals, so TestDir, TestRoot and TestTmp only mean something
 * between the two calls. The file helpers create parent folders on write and throw on any failure.
 */
#include "Fixtures/TestEnvironment.h"

#include "Session/StartupContext.h"
#include "Syncronize/WebCDDispatch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvoTest {
namespace {
std::string g_testDir;
// The TMPDIR found at test start; g_hadTmp tells an unset TMPDIR apart from an empty one, so
// OnTestEnd puts back exactly what was there.
std::string g_savedTmp;
bool g_hadTmp = false;
// The counter's value when the test started: only the difference counts against this test.
int g_offMainAtStart = 0;
// Counts tests, not reads: a test with 3 off-main reads adds 1.
int g_testsReadingOffMain = 0;

std::string BaseTempFolder()
{
    const char* t = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return (t && *t) ? t : "/tmp";
}
} // namespace

void HermeticTestListener::OnTestStart(const ::testing::TestInfo&)
{
    const char* t = std::getenv("TMPDIR");
    g_hadTmp = t != nullptr;
    g_savedTmp = t ? t : "";
    // BaseTempFolder is read before TMPDIR is replaced below, so each test's folder sits beside
    // the others under the outer TMPDIR and not inside the previous test's folder. mkdtemp
    // rewrites the six X's in place, which is why it gets the string's own buffer.
    std::string tmpl = BaseTempFolder() + "/orvotest-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create the test folder under " + BaseTempFolder());
    g_testDir = tmpl;
    fs::create_directories(TestRoot());
    fs::create_directories(TestTmp());
    setenv("ORVOSTORE_ROOT", TestRoot().c_str(), 1);
    setenv("TMPDIR", TestTmp().c_str(), 1);
    // No test reaches the maker's download server: a closed local port answers at once. Tests of
    // web packages point it at their own server.
    setenv("ORVOSTORE_DOWNLOAD_BASE", "http://127.0.0.1:9", 1);
    // What an earlier test set up as the start-up's outcome is gone.
    OrvoStore::SetPackageDescription(nullptr, {});
    OrvoStore::Startup() = OrvoStore::TStartupContext{};
    // Taken after the reset above, so the reset itself is not counted.
    g_offMainAtStart = OrvoStore::StartupCallsOffMainThread();
}

void HermeticTestListener::OnTestEnd(const ::testing::TestInfo& info)
{
    // Example: counter at 5 when the test started and 7 now gives 2 reads for this test.
    const int offMain = OrvoStore::StartupCallsOffMainThread() - g_offMainAtStart;
    if (offMain > 0) {
        ++g_testsReadingOffMain;
        std::fprintf(stderr, "%s.%s: the start-up object was read %d time(s) off the main thread\n",
                     info.test_suite_name(), info.name(), offMain);
    }
    unsetenv("ORVOSTORE_ROOT");
    unsetenv("ORVOSTORE_DOWNLOAD_BASE");
    if (g_hadTmp)
        setenv("TMPDIR", g_savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    const char* keep = std::getenv("ORVOSTORE_KEEP_TEST_DIRS");
    // Only the exact value "1" keeps the folder; "yes" or "true" still remove it.
    if (!g_testDir.empty() && !(keep && std::string(keep) == "1")) {
        std::error_code ec;
        // Files made by servers running as another user may need their folders opened first.
        fs::permissions(g_testDir, fs::perms::owner_all, fs::perm_options::add, ec);
        // Errors go into ec, so a folder that cannot be removed never makes the listener throw.
        fs::remove_all(g_testDir, ec);
    }
    g_testDir.clear();
}

int TestsReadingStartupOffMainThread() { return g_testsReadingOffMain; }

const std::string& TestDir() { return g_testDir; }
std::string TestRoot() { return g_testDir + "/root"; }
std::string TestTmp() { return g_testDir + "/tmp"; }

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so both a failed open and a failed write throw.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    // std::mt19937 is fully specified by the standard, so a seed gives the same bytes with every
    // library; each byte is the low 8 bits of one draw, and size 0 gives an empty string.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

} // namespace OrvoTest
