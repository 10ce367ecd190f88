/*
 * Checks the file list's keys and lookup. A key is refused when it is absolute, has a '..'
 * component with either slash as separator, or contains a NUL; the refusal raises an exception and
 * leaves the list unchanged. Lookup ignores case, including accented letters, and returns the
 * first of several matching keys, while Add and Append keep insertion order.
 */
#include "Syncronize/FileList.h"
#include "Base/Exceptions.h"

#include <gtest/gtest.h>

using namespace OrvoStore;

namespace {

// Builds an entry whose Path and FileInfo are both the key, with the size in ByteMove.
TProgressInfo Entry(const std::string& key, std::int64_t size, bool isDir)
{
    TProgressInfo info;
    info.Path = key;
    info.FileInfo = key;
    info.ByteMove = size;
    info.IsDir = isDir;
    return info;
}

} // namespace

TEST(FileListTest, KeysThatLeaveTheFolderAreRefused)
{
    struct TCase {
        const char* Key;
        bool Safe;
    };
    // Names that only contain dots, such as "..a/b.." or "a/.../b", pass. Only a component that is
    // exactly '..', or a leading / or \\, makes a key unsafe.
    const TCase cases[] = {
        {"", true},           {"a.txt", true},       {"sub/b.txt", true},   {"sub/", true},
        {"..a/b..", true},    {"a/.../b", true},     {"./a", true},         {"../x", false},
        {"..", false},        {"/etc/x", false},     {"a/../../x", false},  {"a/..", false},
        {"\\x", false},       {"..\\x", false},      {"a\\..\\..\\x", false}};
    for (const TCase& c : cases)
        EXPECT_EQ(IsSafeFileListKey(c.Key), c.Safe) << c.Key;
    EXPECT_FALSE(IsSafeFileListKey(std::string("a\0b", 3)));

    TFileList list;
    list.Add("a.txt", Entry("a.txt", 1, false));
    // Add raises ESyncEngineException with ErrUnsafeFileListEntry and the key in its message, so
    // only the earlier entry remains.
    try {
        list.Add("../x", Entry("../x", 1, false));
        FAIL() << "unsafe key accepted";
    } catch (const ESyncEngineException& e) {
        EXPECT_EQ(e.ErrorCode(), ErrUnsafeFileListEntry);
        EXPECT_NE(std::string(e.what()).find("../x"), std::string::npos);
    }
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.IndexOf("../x"), -1);
}

TEST(FileListTest, LookupIgnoresCaseKeepsOrderAndFindsTheFirstDuplicate)
{
    TFileList list;
    list.Add("", Entry("", 0, true));
    list.Add("Sub", Entry("Sub", 0, true));
    list.Add("Sub/Città.TXT", Entry("Sub/Città.TXT", 7, false));
    // A key differing only in case is still added, so the list holds both entries; lookups find
    // the earlier one at index 2.
    list.Add("sub/città.txt", Entry("sub/città.txt", 9, false));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[2].Key, "Sub/Città.TXT");
    EXPECT_EQ(list.IndexOf("SUB/CITTÀ.txt"), 2);
    std::int64_t size = 0;
    ASSERT_TRUE(list.FindSize("sub/CITTÀ.txt", size));
    EXPECT_EQ(size, 7);
    EXPECT_EQ(list.IndexOf(""), 0);
    EXPECT_FALSE(list.FindSize("missing", size));
    // TotalBytes sums ByteMove over all entries, duplicates included: 7 + 9 + 0 + 0 = 16.
    EXPECT_EQ(list.TotalBytes(), 16);

    TFileList other;
    other.Add("z", Entry("z", 1, false));
    // Append adds the other list's entries after the existing ones, so "z" lands at index 4.
    list.Append(other);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.IndexOf("Z"), 4);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.IndexOf("z"), -1);
}
