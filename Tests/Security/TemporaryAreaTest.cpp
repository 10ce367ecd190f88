// The private temporary area: the program's folders below TMPDIR (else the user's cache folder)
// are its user's own. Sub-folders owned by another user or replaced by links are refused before
// anything is written through them, a link at a file's name is replaced and never written
// through, and a Subversion configuration found there is not used.
#include "Fixtures/ScopedEnvironment.h"
#include "Platform/Process.h"
#include "Platform/SystemPaths.h"
#include "SecuritySupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

std::string Area() { return TestTmp() + "/~OrvoStoreSetup/"; }
std::string SetupResource() { return Area() + "Resource/0_11516/"; }

struct TAreaCase {
    const char* Name;
    std::function<void(const std::string& outside)> Prepare;
    bool Refused;         // the start ends with an error naming the folder
    bool NeedsRoot;       // giving a folder to another user needs root
};

void MakeOthers(const std::string& folder)
{
    fs::create_directories(folder);
    ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
}

const std::vector<TAreaCase>& AreaCases()
{
    static const std::vector<TAreaCase> cases = {
        {"area-is-link", [](const std::string& outside) { fs::create_directory_symlink(outside, TestTmp() + "/~OrvoStoreSetup"); }, true, false},
        {"area-of-other-user", [](const std::string&) { MakeOthers(Area()); }, true, true},
        {"resource-is-link", [](const std::string& outside) {
             fs::create_directories(Area());
             fs::create_directory_symlink(outside, Area() + "Resource");
         }, true, false},
        {"setup-resource-is-link", [](const std::string& outside) {
             fs::create_directories(Area() + "Resource");
             fs::create_directory_symlink(outside, Area() + "Resource/0_11516");
         }, true, false},
        {"setup-resource-of-other-user", [](const std::string&) { MakeOthers(SetupResource()); }, true, true},
        {"cache-of-other-user", [](const std::string&) { MakeOthers(Area() + "Cache/0_11516"); }, true, true},
        {"log-is-link", [](const std::string& outside) {
             fs::create_directories(Area());
             fs::create_directory_symlink(outside, Area() + "Log");
         }, true, false},
        // A link at the name of the temporary copy: replaced by the copy, the target untouched.
        {"copy-name-is-link", [](const std::string& outside) {
             fs::create_directories(SetupResource());
             fs::create_symlink(outside + "/old.txt", SetupResource() + "calc-setup");
         }, false, false},
        // A planted Subversion configuration is removed before the run uses the folder.
        {"planted-svn-config", [](const std::string&) {
             WriteFile(SetupResource() + ".config/config", "[tunnels]\nssh = touch /tmp/pwned\n");
             WriteFile(SetupResource() + ".config/servers", "[global]\nhttp-proxy-host = evil\n");
         }, false, false},
    };
    return cases;
}

class TemporaryArea : public ::testing::Test {
protected:
    TScopedEnv FRuntime{"XDG_RUNTIME_DIR", TestDir() + "/run"};
};

} // namespace

TEST_F(TemporaryArea, ForeignOrLinkedFoldersAreRefusedAndNothingOutsideIsWritten)
{
    fs::create_directories(TestDir() + "/run");
    const std::string outside = MakeCanaryTree();
    const std::string setup = PackSetupCopy(SampleDescriptorText(), "calc-setup");
    for (const auto& c : AreaCases()) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsRoot && geteuid() != 0)
            continue; // reported by the skip below
        fs::remove_all(TestTmp());
        fs::create_directories(TestTmp());
        c.Prepare(outside);
        const auto before = TreeSnapshot(outside);

        Platform::TSpawnOptions options;
        options.CaptureOutput = true;
        // Empty input: the console's question before the start is answered "no".
        const auto run = Platform::Spawn({setup, "-FORCECONNECTION"}, options);
        EXPECT_EQ(run.ExitCode, 1) << run.Output;
        if (c.Refused) {
            EXPECT_NE(run.Output.find("refusing to use"), std::string::npos) << run.Output;
        } else {
            EXPECT_NE(run.Output.find("Operazione non avviata."), std::string::npos) << run.Output;
        }
        EXPECT_EQ(TreeSnapshot(outside), before);
        if (std::string(c.Name) == "copy-name-is-link") {
            EXPECT_FALSE(fs::is_symlink(SetupResource() + "calc-setup"));
        }
        if (std::string(c.Name) == "planted-svn-config") {
            EXPECT_FALSE(fs::exists(SetupResource() + ".config/config"));
            EXPECT_FALSE(fs::exists(SetupResource() + ".config/servers"));
        }
        // Everything the program made is private to its user.
        for (const std::string& folder : {Area(), Area() + "Log/", Area() + "Cache/", SetupResource()}) {
            struct stat st {};
            if (!c.Refused && lstat(folder.c_str(), &st) == 0) {
                EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
                EXPECT_EQ(st.st_mode & 0077, 0u) << folder;
                EXPECT_EQ(st.st_uid, geteuid()) << folder;
            }
        }
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "the rows with folders of another user need root";
}

TEST(TemporaryAreaPlace, TmpdirElseTheUsersCacheFolder)
{
    struct TCase { std::optional<std::string> Tmpdir, Cache; std::string Expected; };
    const TCase cases[] = {
        {"/x/tmp", "/x/cache", "/x/tmp/"},
        {std::nullopt, "/x/cache", "/x/cache/"},
        {"", "/x/cache/", "/x/cache/"},
        {std::nullopt, "relative/cache", TestDir() + "/home/.cache/"},
        {std::nullopt, std::nullopt, TestDir() + "/home/.cache/"},
    };
    TScopedEnv home("HOME", TestDir() + "/home");
    for (const auto& c : cases) {
        TScopedEnv tmp("TMPDIR", c.Tmpdir);
        TScopedEnv cache("XDG_CACHE_HOME", c.Cache);
        EXPECT_EQ(Platform::TempFolder(), c.Expected) << c.Tmpdir.value_or("(unset)") << " " << c.Cache.value_or("(unset)");
    }
}
