/*
 * Checks two path filters. SafeRelativePath accepts a relative name, turns backslashes into
 * slashes, drops empty and "." parts while keeping a trailing slash, and rejects empty, rooted,
 * UNC, drive-lettered and ".."-climbing names. SymlinkTargetStaysInside judges a link target
 * against the folder that holds the link.
 */
#include "Utils/SafeRelativePath.h"

#include <gtest/gtest.h>

using namespace OrvoStore;

TEST(SafeRelativePath, AcceptsAndNormalisesRelativeNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a.txt"},           {"a/b/c.txt", "a/b/c.txt"}, {"a/b/", "a/b/"},
        {"./a//b/./c", "a/b/c"},      {"a\\b\\c.txt", "a/b/c.txt"}, {"..a/b..", "..a/b.."},
        {"./", ""},                   {"dir\\", "dir/"},           {"a/C:/x", "a/C:/x"},
    };
    for (const auto& [in, expected] : cases) {
        // Starting from "junk" shows the output is overwritten, so "./" really gives "".
        std::string out = "junk";
        EXPECT_TRUE(SafeRelativePath(in, out)) << in;
        EXPECT_EQ(out, expected) << in;
    }
}

TEST(SafeRelativePath, RefusesNamesThatLeaveTheFolder)
{
    // "a/.." is refused even though it ends at the starting folder, and "c:x" is refused as a
    // drive-relative name.
    for (const char* bad : {"", "/etc/passwd", "\\evil", "\\\\server\\share\\x", "C:\\x", "c:x", "../x", "a/../../x",
                            "a/..", "a\\..\\..\\x", ".."}) {
        std::string out;
        EXPECT_FALSE(SafeRelativePath(bad, out)) << bad;
    }
}

TEST(SafeRelativePath, LinkTargets)
{
    // A target is resolved from the link's folder: from "lib", "../bin/x" lands in bin. "a/b/l"
    // has two folder levels, so two ".." reach the top and a third leaves it.
    EXPECT_TRUE(SymlinkTargetStaysInside("lib/libx.so", "libx.so.1"));
    EXPECT_TRUE(SymlinkTargetStaysInside("lib/libx.so", "../bin/x"));
    EXPECT_TRUE(SymlinkTargetStaysInside("a/b/l", "../../top"));
    EXPECT_FALSE(SymlinkTargetStaysInside("a/b/l", "../../../up"));
    EXPECT_FALSE(SymlinkTargetStaysInside("l", "../x"));
    EXPECT_FALSE(SymlinkTargetStaysInside("l", "/etc"));
    EXPECT_FALSE(SymlinkTargetStaysInside("l", ""));
    // ".." after a name that might itself be a link could climb anywhere.
    EXPECT_FALSE(SymlinkTargetStaysInside("a/l", "b/../x"));
}
