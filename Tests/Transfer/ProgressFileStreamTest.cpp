/*
 * Tests the SHA-256 helpers and TProgressFileStream: digests are checked against the sha256sum
 * tool and Sha256OfFile, progress reports are captured through the stream's callback, and the
 * tests cover cancellation, writes, seeks, resizing and open errors. Record turns every progress
 * call into a TReport, so each test can inspect the whole series after the stream has finished.
 * RandomBytes gives the same content on every run, so block counts and digests can be fixed in the
 * assertions. SetTimeDiff(0) must be called before reading wherever a test counts reports, because
 * the default interval drops reports that come too close together.
 */
#include "Transfer/ProgressFileStream.h"
#include "Transfer/Sha256.h"

#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"
#include "Base/Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <string>
#include <vector>

using namespace OrvoStore;
using namespace OrvoTest;
using Platform::TFileOpenMode;
using Platform::TSeekOrigin;

namespace {

// One progress callback's arguments, kept in call order so a test can check how Processed and
// TimeLast move from report to report.
struct TReport {
    std::int64_t Processed, Size, ContentLength;
    std::uint32_t TimeLast, TimeStart;
};

void Record(TProgressFileStream& stream, std::vector<TReport>& reports)
{
    // The lambda captures the vector by reference, so the vector must outlive every read and every
    // Digest call on the stream.
    stream.SetOnProgress([&reports](TProgressFileStream&, std::int64_t processed, std::int64_t size,
                                    std::int64_t contentLength, std::uint32_t timeLast, std::uint32_t timeStart) {
        reports.push_back({processed, size, contentLength, timeLast, timeStart});
    });
}

std::string RandomBytes(std::size_t n)
{
    // The seed is fixed, so the content, and with it the digest and block count, is the same on
    // every run; only the low byte of each 32-bit draw is used.
    std::mt19937 gen(12345);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xff);
    return s;
}

std::string Sha256SumTool(const std::string& path)
{
    // sha256sum prints 64 hex digits and then the path; a nonzero exit or a shorter output throws,
    // so a missing tool fails the test instead of comparing against garbage.
    const TToolResult r = RunTool({"sha256sum", path});
    if (r.ExitCode != 0 || r.Output.size() < 64)
        throw std::runtime_error("sha256sum failed: " + r.Output);
    return r.Output.substr(0, 64);
}

} // namespace

TEST(Sha256, KnownVectors)
{
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Incremental feeding gives the same digest, and the object starts over after FinalHex.
    TSha256 sha;
    sha.Update("a", 1);
    sha.Update("bc", 2);
    EXPECT_EQ(sha.FinalHex(), Sha256Hex("abc"));
    EXPECT_EQ(sha.FinalHex(), Sha256Hex(""));
}

TEST(ProgressFileStream, DigestOfAMebibyteFileMatchesSha256sumAndReportsEveryBlock)
{
    const std::string path = TestDir() + "/data.bin";
    const std::string bytes = RandomBytes(1024 * 1024);
    WriteFile(path, bytes);

    TProgressFileStream stream(path, TFileOpenMode::fmOpenRead);
    EXPECT_EQ(stream.ContentLength(), 1024 * 1024);
    // The default interval is 250; setting it to 0 makes every block produce a report, so the
    // exact count below can be predicted.
    EXPECT_EQ(stream.TimeDiff(), 250u);
    stream.SetTimeDiff(0);
    std::vector<TReport> reports;
    Record(stream, reports);
    const std::string digest = stream.Digest();

    EXPECT_EQ(digest, Sha256SumTool(path));
    EXPECT_EQ(digest, Sha256OfFile(path));
    EXPECT_EQ(digest.size(), 64u);
    // Digest leaves the stream back at position 0 after reading it to the end.
    EXPECT_EQ(stream.Position(), 0);
    // 18 blocks (17 full, one of 4096 bytes) and the final read of 0 bytes.
    const std::int64_t blocks = (1024 * 1024 + 61439) / 61440;
    // One report per block plus one for the closing read that returns 0 bytes.
    ASSERT_EQ(static_cast<std::int64_t>(reports.size()), blocks + 1);
    std::int64_t previous = 0, sum = 0;
    for (const TReport& r : reports) {
        // Processed is a running total, so the differences between reports add up to the file
        // size.
        EXPECT_GE(r.Processed, previous);
        sum += r.Processed - previous;
        previous = r.Processed;
        EXPECT_EQ(r.Size, 1024 * 1024);
        EXPECT_EQ(r.ContentLength, 1024 * 1024);
        EXPECT_EQ(r.TimeStart, stream.TimeStart());
    }
    EXPECT_EQ(sum, 1024 * 1024);
    EXPECT_EQ(reports.back().Processed, 1024 * 1024);
    // The first report comes after one full block, not before any read.
    EXPECT_EQ(reports[0].Processed, 61440);
}

TEST(ProgressFileStream, EmptyFileGivesTheEmptyDigestAndOneReport)
{
    const std::string path = TestDir() + "/empty.bin";
    WriteFile(path, "");
    TProgressFileStream stream(path, TFileOpenMode::fmOpenRead);
    std::vector<TReport> reports;
    Record(stream, reports);
    EXPECT_EQ(stream.Digest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // With nothing to read, only the closing zero-byte read reports, and an empty file reports
    // Size 0.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Processed, 0);
    EXPECT_EQ(reports[0].Size, 0);
}

TEST(ProgressFileStream, DefaultIntervalThrottlesButAlwaysReportsTheLastByte)
{
    const std::string path = TestDir() + "/many.bin";
    // 60000 bytes read 1000 at a time gives exactly 60 reads.
    WriteFile(path, std::string(60 * 1000, 'x'));
    TProgressFileStream stream(path, TFileOpenMode::fmOpenRead);
    std::vector<TReport> reports;
    Record(stream, reports);
    char buffer[1000];
    std::int64_t reads = 0;
    // 60 reads spread over about 1.2 s: a few timed reports, far fewer than reads.
    while (stream.Read(buffer, sizeof buffer) > 0) {
        ++reads;
        // A 20 ms pause per read stretches the run to about 1.2 s, long enough for several 250 ms
        // intervals to pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(reads, 60);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_LT(reports.size(), 30u);
    // Reports before the last byte are more than 250 ms apart; the last byte is always reported.
    std::uint32_t last = stream.TimeStart();
    int timed = 0;
    for (const TReport& r : reports) {
        if (r.Processed != 60 * 1000) {
            // The tick values are unsigned 32-bit numbers, so the subtraction stays correct even
            // if the counter wraps between reports.
            EXPECT_GT(r.TimeLast - last, 250u);
            ++timed;
        }
        // Updated after every report, the final one included, so each gap is measured from the
        // report just before it.
        last = r.TimeLast;
    }
    EXPECT_GE(timed, 1);
    EXPECT_EQ(reports.back().Processed, 60 * 1000);
}

TEST(ProgressFileStream, CancelStopsTheDigestAndAFailingHandlerIsIgnored)
{
    const std::string path = TestDir() + "/data.bin";
    WriteFile(path, RandomBytes(500000));
    TProgressFileStream stream(path, TFileOpenMode::fmOpenRead);
    stream.SetTimeDiff(0);
    int reports = 0;
    // The handler throws on every call; the checks below expect neither the reads nor the digest
    // to be affected.
    stream.SetOnProgress([&](TProgressFileStream&, std::int64_t, std::int64_t, std::int64_t, std::uint32_t,
                             std::uint32_t) {
        ++reports;
        throw std::runtime_error("handler failure");
    });
    int asks = 0;
    // The cancel callback sets cancel and opcStop on its third call; by then the test expects two
    // progress reports.
    auto stopAtThird = [&](bool& cancel, TOpCancel& op, const std::exception*) {
        if (++asks == 3) {
            cancel = true;
            op = TOpCancel::opcStop;
        }
    };
    EXPECT_THROW(stream.Digest(stopAtThird), EDigestCancelled);
    EXPECT_EQ(asks, 3);
    EXPECT_EQ(reports, 2); // two blocks read before the stop
    EXPECT_EQ(stream.Position(), 0);

    // The throwing handler never disturbed the reads: a full run still gives the right digest.
    EXPECT_EQ(stream.Digest(), Sha256SumTool(path));
    // 500000 bytes: 8 × 61440 = 491520 leaves 8480, so 9 blocks, plus the closing zero-byte read,
    // on top of the 2 earlier reports.
    EXPECT_EQ(reports, 2 + 9 + 1);
}

TEST(ProgressFileStream, WritesSeeksAndSizes)
{
    const std::string path = TestDir() + "/new.bin";
    // fmCreate starts an empty file, so the expected length begins at 0.
    TProgressFileStream stream(path, TFileOpenMode::fmCreate);
    EXPECT_EQ(stream.ContentLength(), 0);
    stream.SetTimeDiff(0);
    std::vector<TReport> reports;
    Record(stream, reports);
    std::vector<std::uint8_t> bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Writes 5 bytes starting at index 2, that is "23456"; a later "abc" makes the file "23456abc"
    // with Processed at 8.
    EXPECT_EQ(stream.Write(bytes, 2, 5), 5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Processed, 5);
    EXPECT_EQ(reports[0].Size, 5);          // an empty file takes its current size
    EXPECT_EQ(reports[0].ContentLength, 5); // and the expected total follows it
    EXPECT_EQ(stream.Write("abc", 3), 3u);
    EXPECT_EQ(reports.back().Processed, 8);

    // An absolute seek sets Processed to the new position, and so does a seek from the end: 8 − 2
    // = 6.
    EXPECT_EQ(stream.Seek(3, TSeekOrigin::soBeginning), 3);
    EXPECT_EQ(stream.Processed(), 3);
    EXPECT_EQ(stream.Seek(1, TSeekOrigin::soCurrent), 4);
    EXPECT_EQ(stream.Processed(), 3); // a relative seek leaves it
    EXPECT_EQ(stream.Seek(-2, TSeekOrigin::soEnd), 6);
    EXPECT_EQ(stream.Processed(), 6);

    std::vector<std::uint8_t> back(4, 0);
    // At position 6 of "23456abc" only 'b' and 'c' remain; they go to indices 1 and 2 of back, and
    // the other slots keep their zeros.
    EXPECT_EQ(stream.Read(back, 1, 3), 2); // only two bytes are left
    EXPECT_EQ(back, (std::vector<std::uint8_t>{0, 'b', 'c', 0}));
    // Offset 3 plus count 2 goes past the 4-element buffer, so the read throws instead of writing
    // out of range.
    EXPECT_THROW(stream.Read(back, 3, 2), EAcException);

    // Truncating to 4 bytes keeps "2345" of "23456abc".
    stream.SetSize(4);
    EXPECT_EQ(stream.Size(), 4);
    EXPECT_EQ(ReadFile(path), "2345");
}

TEST(ProgressFileStream, OpenFailuresRaiseTheSystemError)
{
    // A missing file, or a missing folder for a new file, raises EOSError both from the stream
    // constructor and from Sha256OfFile.
    EXPECT_THROW(TProgressFileStream(TestDir() + "/missing.bin", TFileOpenMode::fmOpenRead), EOSError);
    EXPECT_THROW(Sha256OfFile(TestDir() + "/missing.bin"), EOSError);
    EXPECT_THROW(TProgressFileStream(TestDir() + "/no/such/dir/x", TFileOpenMode::fmCreate), EOSError);
}
