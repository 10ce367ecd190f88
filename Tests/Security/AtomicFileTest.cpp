// The one way whole files are replaced: the temporary file has its final mode before a byte is
// written (a secret is never readable by others, whatever the file-creation mask), a link at the
// target's name is replaced and never written through, and nothing is left after a failure.
#include "Fixtures/TestEnvironment.h"
#include "Platform/AtomicFile.h"
#include "Base/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// The file-creation mask for the life of the object (tests run on one thread).
struct TScopedUmask {
    explicit TScopedUmask(mode_t mask) : Old(umask(mask)) {}
    ~TScopedUmask() { umask(Old); }
    mode_t Old;
};

} // namespace

TEST(AtomicFile, TheTemporaryHasItsFinalModeBeforeAnyByteAndNoLinkIsFollowed)
{
    const TScopedUmask permissive(0); // a permissive mask must not open a secret's file to others
    const std::string folder = TestTmp() + "/files/";
    WriteFile(TestTmp() + "/outside.txt", "outside");
    struct TCase { const char* Name; mode_t Mode; bool LinkAtTarget; };
    for (const TCase& c : {TCase{"secret", 0600, false}, TCase{"launcher", 0755, false}, TCase{"over-link", 0644, true}}) {
        SCOPED_TRACE(c.Name);
        const std::string target = folder + c.Name;
        fs::create_directories(folder);
        if (c.LinkAtTarget)
            fs::create_symlink(TestTmp() + "/outside.txt", target);
        {
            Platform::TAtomicFile file(target, c.Mode);
            struct stat st {};
            ASSERT_EQ(fstat(file.Fd(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.Mode);
            file.Write("new", 3);
            file.Commit();
        }
        EXPECT_TRUE(S_ISREG(ModeOf(target)));
        EXPECT_EQ(ModeOf(target) & 07777, c.Mode);
        EXPECT_EQ(ReadFile(target), "new");
    }
    EXPECT_EQ(ReadFile(TestTmp() + "/outside.txt"), "outside");
    // Only the three files: no temporary is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST(AtomicFile, AFailureKeepsTheOldFileAndLeavesNoTemporary)
{
    const std::string folder = TestTmp() + "/files/";
    WriteFile(folder + "kept.txt", "old");
    {
        // Dropped without Commit: an interrupted writer.
        Platform::TAtomicFile file(folder + "kept.txt", 0644);
        file.Write("half", 4);
    }
    EXPECT_EQ(ReadFile(folder + "kept.txt"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_THROW(Platform::ReplaceFileAtomically(TestTmp() + "/no-such-folder/f", "x", 0644), EOSError);
    EXPECT_THROW(Platform::ReplaceFileAtomically(folder, "x", 0644), EOSError);
    EXPECT_EQ(ReadFile(folder + "kept.txt"), "old");
}
