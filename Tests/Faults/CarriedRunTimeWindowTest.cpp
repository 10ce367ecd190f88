// The first stage unpacks the carried run-time as a stream: the decompressor holds one window of
// the compressed archive, so that window must stay small next to the run-time itself, or the
// setup's first moments cost as much memory as the whole run-time. Every frame of the archives
// the build made must ask for at most 8 MB.
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t MaxWindow = 8ull << 20;

// The window size a zstd frame header asks for (RFC 8878, 3.1.1.1); the frame's content size
// for a single-segment frame, which has no window of its own and is decoded in one buffer.
std::uint64_t FrameWindow(const std::vector<unsigned char>& AHeader)
{
    const std::uint32_t magic = AHeader[0] | (AHeader[1] << 8) | (AHeader[2] << 16) |
                                (static_cast<std::uint32_t>(AHeader[3]) << 24);
    if (magic != 0xFD2FB528u)
        throw std::runtime_error("not a zstd frame");
    const unsigned char descriptor = AHeader[4];
    const bool singleSegment = (descriptor & 0x20) != 0;
    const int sizeFlag = descriptor >> 6;
    const int dictionaryFlag = descriptor & 3;
    if (!singleSegment) {
        const unsigned char window = AHeader[5];
        const std::uint64_t base = 1ull << (10 + (window >> 3));
        return base + (base / 8) * (window & 7);
    }
    static const int dictionaryBytes[] = {0, 1, 2, 4};
    const int sizeBytes = sizeFlag == 0 ? 1 : (1 << sizeFlag);
    std::size_t at = 5 + static_cast<std::size_t>(dictionaryBytes[dictionaryFlag]);
    std::uint64_t size = 0;
    for (int i = 0; i < sizeBytes; ++i)
        size |= static_cast<std::uint64_t>(AHeader[at + static_cast<std::size_t>(i)]) << (8 * i);
    return sizeBytes == 2 ? size + 256 : size;
}

} // namespace

TEST(CarriedRunTime, IsCompressedWithASmallWindow)
{
    const std::string folder = std::string(ORVOSTORE_BINARY_DIR) + "/Source/RunTime/";
    int checked = 0;
    for (const char* name : {"RunTimeLibs.tar.zst", "RunTimeProgram.tar.zst"}) {
        std::ifstream in(folder + name, std::ios::binary);
        if (!in)
            continue; // this build makes no portable setup (the sanitizer build)
        std::vector<unsigned char> header(18, 0);
        in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
        ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(header.size())) << name;
        EXPECT_LE(FrameWindow(header), MaxWindow) << name;
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no carried run-time in this build";
}
