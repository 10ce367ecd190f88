#include "Descriptor/AppInfo.h"
#include "Syncronize/FilesInfo.h"
#include "Fixtures/TestEnvironment.h"
#include "Base/Exceptions.h"
#include "Utils/XmlText.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace OrvoStore;
using OrvoTest::ReadFile;
using OrvoTest::TestTmp;
using OrvoTest::WriteFile;

namespace {

TProgressInfo Listed(const std::string& key, std::int64_t size, bool isDir)
{
    TProgressInfo info;
    info.Path = key;
    info.FileInfo = key;
    info.ByteMove = size;
    info.IsDir = isDir;
    return info;
}

// The UTF-8 byte-order mark that opens every saved file.
const std::string kBom = "\xEF\xBB\xBF";

} // namespace

TEST(FilesInfoTest, WritesTheExactBytesOfASmallList)
{
    TFileList list;
    list.Add("", Listed("", 0, true));
    list.Add("a.txt", Listed("a.txt", 3, false));
    list.Add("dir", Listed("dir", 0, true));
    // 5000000000 needs more than 32 bits, so ByteMove must be written as a 64-bit number; the & <
    // > in the name must come out as entities.
    list.Add("dir/R&D <1>.bin", Listed("dir/R&D <1>.bin", 5000000000LL, false));
    const std::string file = TestTmp() + "/Files.info";
    SaveFileListToFile(file, list);
    // IsDir is written as -1 for true and 0 for false. A single space follows <files>, and entries
    // follow each other with no separator.
    EXPECT_EQ(ReadFile(file),
              kBom +
                  "<files> "
                  "<file FileInfo=\"\" ByteMove=\"0\" IsDir=\"-1\" />"
                  "<file FileInfo=\"a.txt\" ByteMove=\"3\" IsDir=\"0\" />"
                  "<file FileInfo=\"dir\" ByteMove=\"0\" IsDir=\"-1\" />"
                  "<file FileInfo=\"dir/R&amp;D &lt;1&gt;.bin\" ByteMove=\"5000000000\" IsDir=\"0\" />"
                  "</files>\r\n");
}

TEST(FilesInfoTest, ReadsBackWhatItWroteAndAddsToTheList)
{
    TFileList list;
    list.Add("", Listed("", 0, true));
    list.Add("Città/ünï \"q\".txt", Listed("Città/ünï \"q\".txt", 12, false));
    list.Add("Città", Listed("Città", 0, true));
    const std::string file = TestTmp() + "/Files.info";
    SaveFileListToFile(file, list);
    // Saving again replaces the file rather than appending to it.
    SaveFileListToFile(file, list);

    TFileList read;
    // Loading appends after the entry already present, so the three saved entries land at indexes
    // 1 to 3.
    read.Add("already", Listed("already", 1, false));
    LoadFileListFromFile(file, read);
    ASSERT_EQ(read.Count(), 4);
    for (int i = 0; i < list.Count(); ++i) {
        const TFileListEntry& entry = read[i + 1];
        EXPECT_EQ(entry.Key, list[i].Key);
        EXPECT_EQ(entry.Info.FileInfo, list[i].Info.FileInfo);
        EXPECT_EQ(entry.Info.ByteMove, list[i].Info.ByteMove);
        EXPECT_EQ(entry.Info.IsDir, list[i].Info.IsDir);
        // Path is not stored in the file, and each loaded entry comes back with Action set to -1.
        EXPECT_EQ(entry.Info.Path, "");
        EXPECT_EQ(entry.Info.Action, -1);
    }
    // Loaded keys, with their quotes decoded, take part in the same case-insensitive lookup.
    EXPECT_EQ(read.IndexOf("CITTÀ/ÜNÏ \"Q\".TXT"), 2);
}

TEST(FilesInfoTest, ReadsFilesWrittenByOtherHandsAndDefaultsMissingAttributes)
{
    TFileList list;
    FileListFromXml("junk<files>\r\n  <file IsDir='-1' FileInfo = \"d\" />\r\n<file FileInfo=\"d/x\"/><file/>"
                    "</files><file FileInfo=\"outside\" />",
                    list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0].Key, "d");
    EXPECT_TRUE(list[0].Info.IsDir);
    EXPECT_EQ(list[1].Key, "d/x");
    EXPECT_FALSE(list[1].Info.IsDir);
    EXPECT_EQ(list[1].Info.ByteMove, 0);
    EXPECT_EQ(list[2].Key, "");

    TFileList none;
    // A document with no <files> element, an empty element and a missing file all add nothing and
    // raise nothing.
    FileListFromXml("<other/>", none);
    FileListFromXml("<files></files>", none);
    LoadFileListFromFile(TestTmp() + "/missing/Files.info", none);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(FilesInfoTest, RefusesEntriesOutsideTheFolderAndKeepsTheListUnchanged)
{
    const std::string bad[] = {"../x", "/etc/x", "a/../../x", "..\\x"};
    for (const std::string& key : bad) {
        const std::string file = TestTmp() + "/Files.info";
        // Two valid entries come before the unsafe one. A final count of 1 shows that loading adds
        // either every entry or none.
        WriteFile(file, kBom + "<files> <file FileInfo=\"\" ByteMove=\"0\" IsDir=\"-1\" />"
                               "<file FileInfo=\"ok.txt\" ByteMove=\"1\" IsDir=\"0\" />"
                               "<file FileInfo=\"" + XmlEncode(key) + "\" ByteMove=\"1\" IsDir=\"0\" /></files>\r\n");
        TFileList list;
        list.Add("kept", Listed("kept", 2, false));
        EXPECT_THROW(LoadFileListFromFile(file, list), ESyncEngineException) << key;
        ASSERT_EQ(list.Count(), 1) << key;
        EXPECT_EQ(list[0].Key, "kept");
    }
}

TEST(FilesInfoTest, DamagedOrUnreadableFilesRaiseWithoutChangingTheList)
{
    TFileList list;
    list.Add("kept", Listed("kept", 2, false));
    // A non-numeric ByteMove raises EConvertError and an unclosed tag raises EXmlFormatError; in
    // both cases the list keeps only its earlier entry.
    EXPECT_THROW(FileListFromXml("<files> <file FileInfo=\"a\" ByteMove=\"x\" IsDir=\"0\" /></files>", list),
                 EConvertError);
    EXPECT_THROW(FileListFromXml("<files> <file FileInfo=\"a\" ByteMove=\"1\" IsDir=\"0\" </files>", list),
                 EXmlFormatError);
    EXPECT_EQ(list.Count(), 1);

    const std::string folder = TestTmp() + "/Files.info";
    // A folder at the file's path makes the read fail with EOSError.
    std::filesystem::create_directories(folder); // exists, but cannot be read as a file
    EXPECT_THROW(LoadFileListFromFile(folder, list), EOSError);
    EXPECT_EQ(list.Count(), 1);

    // Saving does not create missing folders; the write fails with EOSError.
    EXPECT_THROW(SaveFileListToFile(TestTmp() + "/no/such/folder/Files.info", list), EOSError);
}

TEST(FilesInfoTest, AnApplicationsListLivesInItsInstallationInformation)
{
    TAppInfo app;
    app.DatiApp.ProgramName = "Calc";
    app.DatiApp.AppDirName = "Calc";
    app.DatiApp.Id_RilascioOrvoStore = 77;
    app.AppPath = TestTmp() + "/installed";
    const std::string cache = TestTmp() + "/cache/";
    TFileList list;
    list.Add("", Listed("", 0, true));
    list.Add("a.txt", Listed("a.txt", 3, false));

    // Saving raises EOSError until the folder named by SetupDirUpdater exists. The list then goes
    // to ~77/.InstallInfo/Files.info under the cache, where 77 is the release id.
    EXPECT_THROW(SaveAppFileList(app, cache, list), EOSError); // no installation information yet
    std::filesystem::create_directories(app.SetupDirUpdater(cache));
    SaveAppFileList(app, cache, list);
    EXPECT_EQ(app.AppFilesInfoName(true, cache), cache + "~77/.InstallInfo/Files.info");

    TFileList installed;
    // With false the list is read from the installation side, and a missing file there leaves the
    // list empty instead of raising.
    LoadAppFileList(app, false, cache, installed); // the install side has none yet
    EXPECT_TRUE(installed.IsEmpty());
    std::filesystem::create_directories(app.InstallDirUpdater());
    // Copying the cache-side file stands for an installed list, so the installation side now reads
    // the same two entries.
    std::filesystem::copy_file(app.AppFilesInfoName(true, cache), app.AppFilesInfoName(false));
    LoadAppFileList(app, false, cache, installed);
    ASSERT_EQ(installed.Count(), 2);
    EXPECT_EQ(installed[1].Info.ByteMove, 3);
    TFileList cached;
    LoadAppFileList(app, true, cache, cached);
    EXPECT_EQ(cached.Count(), 2);
}
