// An application with a file past 2 GiB (sizes that overflow 32-bit signed numbers), installed
// by the setup program end to end: the file arrives whole, its size is recorded as it is, and
// the saved working copy holds it. The file is made sparse and holds zeros, so the repository,
// the transfer and the archive stay small; only the working copy's two copies take the disk.
#include "Faults/SetupRunFixture.h"

#include <fcntl.h>
#include <unistd.h>

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t BigSize = 2200000000; // past 2^31

class LargeFile : public TSetupRunFixture {};

// The byte at AOffset of the file, or -1.
int ByteAt(const std::string& AFile, std::int64_t AOffset)
{
    const int fd = open(AFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    unsigned char byte = 0;
    const ssize_t n = pread(fd, &byte, 1, static_cast<off_t>(AOffset));
    close(fd);
    return n == 1 ? byte : -1;
}

} // namespace

TEST_F(LargeFile, AFilePastTwoGibibytesIsInstalledWholeAndRecordedWithItsSize)
{
    Server = std::make_unique<TSvnHttpServer>(TestTmp() + "/apache");
    Calc = {"Calc", 40200, "calc"};
    TSvnRepository& repo = Server->Repository("calc");
    const std::string big = TestTmp() + "/big.bin";
    {
        // Zeros with one marked byte at the end: a cut or a 32-bit size loses it.
        const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const unsigned char mark = 0x5A;
        ASSERT_EQ(pwrite(fd, &mark, 1, static_cast<off_t>(BigSize - 1)), 1);
        close(fd);
    }
    Calc.Revision = repo.Commit({"mkdir", "data", "put", big, "data/archivio.bin", "put",
                                 repo.Content("piccolo\n"), "leggimi.txt"});
    fs::remove(big);
    Server->Start();

    const auto run = Run({PackSetup(Calc), "-SILENTMODE", "-FORCECONNECTION"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("L'installazione è stata completata in: " + InstallDir(Calc)), std::string::npos)
        << run.Output;
    const std::string installed = InstallDir(Calc) + "data/archivio.bin";
    ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(installed)), BigSize);
    EXPECT_EQ(ByteAt(installed, BigSize - 1), 0x5A);
    EXPECT_EQ(ByteAt(installed, (std::int64_t{1} << 31) + 7), 0);
    EXPECT_EQ(ReadFile(InstallDir(Calc) + "leggimi.txt"), "piccolo\n");
    const std::string filesInfo = ReadFile(InstallDir(Calc) + ".InstallInfo/Files.info");
    EXPECT_NE(filesInfo.find("<file FileInfo=\"data/archivio.bin\" ByteMove=\"2200000000\" IsDir=\"0\" />"),
              std::string::npos);
    // The saved working copy lists the file's pristine copy with its full size.
    const auto listed = Platform::Spawn({"unzip", "-l", InstallDir(Calc) + ".InstallInfo/Update.info"},
                                        [] {
                                            Platform::TSpawnOptions o;
                                            o.CaptureOutput = true;
                                            return o;
                                        }());
    EXPECT_EQ(listed.ExitCode, 0) << listed.Output;
    EXPECT_NE(listed.Output.find("2200000000"), std::string::npos) << listed.Output;
    // The cache working copy, with its two copies of the file, is gone after the run.
    EXPECT_LT(TreeBytes(CacheRoot()), BigSize / 100);
}
