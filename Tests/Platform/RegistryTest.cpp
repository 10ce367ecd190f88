/*
 * Exercises the registry layer end to end on real SQLite store files, one per root. It covers
 * where each root's store lives, the exact tables and rows written (checked with the sqlite3
 * command-line tool), stores written by other tools, case-insensitive paths and names, defaults on
 * missing values, length cuts, deletion of key subtrees, absent, empty and damaged stores, and
 * several processes writing at once. The environment points ORVOSTORE_ROOT at a scratch root. The
 * tests rely on each store starting absent.
 */
#include "Platform/Registry.h"

#include "Fixtures/TestEnvironment.h"
#include "Fixtures/RunTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvoStore::Platform;
namespace fs = std::filesystem;

namespace {

// Runs the sqlite3 tool in batch mode on file, handing it sql, and returns its output. A nonzero
// exit is recorded as a test failure, but the output is still returned.
std::string Sqlite(const std::string& file, const std::string& sql)
{
    const OrvoTest::TToolResult result = OrvoTest::RunTool({"sqlite3", "-batch", file}, {}, sql);
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    return result.Output;
}

// The result of RegReadString is ignored: value starts empty, so a missing value (empty default,
// nothing written) yields "", and callers compare the text only.
std::string ReadString(TRegRoot root, const std::string& key, const std::string& name, int maxLength = 512)
{
    std::string value;
    RegReadString(root, key, name, maxLength, value);
    return value;
}

} // namespace

// With ORVOSTORE_ROOT set, both stores sit under the test root's var/lib/orvostore.
TEST(Registry, StoreFilesFollowTheSystemRoot)
{
    EXPECT_EQ(RegStoreFile(TRegRoot::HKLM), OrvoTest::TestRoot() + "/var/lib/orvostore/hklm.db");
    EXPECT_EQ(RegStoreFile(TRegRoot::HKCU), OrvoTest::TestRoot() + "/var/lib/orvostore/hkcu.db");

    // Without a moved root the user's store lives in the user's data folder.
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The text is copied now, because the pointer from getenv may not survive the setenv below.
    const std::string savedValue = saved ? saved : "";
    const std::string data = OrvoTest::TestTmp() + "/data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Without the root override, HKLM falls back to the system folder while HKCU follows
    // XDG_DATA_HOME.
    unsetenv("ORVOSTORE_ROOT");
    EXPECT_EQ(RegStoreFile(TRegRoot::HKLM), "/var/lib/orvostore/hklm.db");
    EXPECT_EQ(RegStoreFile(TRegRoot::HKCU), data + "/orvostore/hkcu.db");
    // The first write creates the missing orvostore folder under the data home as well as the
    // store file.
    EXPECT_TRUE(RegWriteString(TRegRoot::HKCU, "Software\\Orvo", "V", "x"));
    EXPECT_TRUE(fs::is_regular_file(data + "/orvostore/hkcu.db"));
    EXPECT_EQ(ReadString(TRegRoot::HKCU, "Software\\Orvo", "V"), "x");
    // All checks above are EXPECT, so the test always reaches this restore, and later tests see
    // the same environment.
    setenv("ORVOSTORE_ROOT", OrvoTest::TestRoot().c_str(), 1);
    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(Registry, WrittenStoreReadsBackWithTheSqliteTool)
{
    // Both backslashes are trimmed, and the default type is String, stored as type 1 below.
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "\\SOFTWARE\\Orvo\\Calc\\", "AppPath", "/opt/Orvo/Calc/"));
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Calc", "Language", "Italiano è", TRegType::String));
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Calc", "Cmd", "$HOME/bin", TRegType::ExpandString));
    // 4000000000 is above the signed 32-bit range, yet it is stored as the positive integer
    // 4000000000 of type 4, so the DWord is kept unsigned.
    ASSERT_TRUE(RegWriteInteger(TRegRoot::HKLM, "SOFTWARE\\Microsoft\\HTMLHelp", "MaxAllowedZone", 4000000000u));
    ASSERT_TRUE(RegWriteString(TRegRoot::HKCU, "Software\\Run", "OrvoStoreSetup", "x"));

    const std::string hklm = RegStoreFile(TRegRoot::HKLM);
    // Both tables compare paths and names with NOCASE, and a value's primary key is its key path
    // plus its name.
    EXPECT_EQ(Sqlite(hklm, "SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name;"),
              "CREATE TABLE keys(path TEXT PRIMARY KEY COLLATE NOCASE)\n"
              "CREATE TABLE vals(key TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, type INTEGER, data BLOB, "
              "PRIMARY KEY(key,name))\n");
    // Every parent of a written key gets its own row, starting from SOFTWARE; the empty root has
    // no row.
    EXPECT_EQ(Sqlite(hklm, "SELECT path FROM keys ORDER BY path;"),
              "SOFTWARE\nSOFTWARE\\Microsoft\nSOFTWARE\\Microsoft\\HTMLHelp\nSOFTWARE\\Orvo\nSOFTWARE\\Orvo\\Calc\n");
    // Strings are stored as text and DWords as integers, although the data column is declared
    // BLOB; the layer's types are 1 String, 2 ExpandString, 4 DWord.
    EXPECT_EQ(Sqlite(hklm, "SELECT key, name, type, typeof(data), data FROM vals ORDER BY key, name;"),
              "SOFTWARE\\Microsoft\\HTMLHelp|MaxAllowedZone|4|integer|4000000000\n"
              "SOFTWARE\\Orvo\\Calc|AppPath|1|text|/opt/Orvo/Calc/\n"
              "SOFTWARE\\Orvo\\Calc|Cmd|2|text|$HOME/bin\n"
              "SOFTWARE\\Orvo\\Calc|Language|1|text|Italiano è\n");
    // The case-insensitive lookups other tools make work on what the layer wrote.
    EXPECT_EQ(Sqlite(hklm, "SELECT data FROM vals WHERE key = 'software\\orvo\\CALC' AND name = 'apppath';"),
              "/opt/Orvo/Calc/\n");
    EXPECT_EQ(Sqlite(RegStoreFile(TRegRoot::HKCU), "SELECT key, name, data FROM vals;"),
              "Software\\Run|OrvoStoreSetup|x\n");
}

TEST(Registry, StoreWrittenByAnotherToolReadsThroughTheLayer)
{
    const std::string hklm = RegStoreFile(TRegRoot::HKLM);
    // sqlite3 creates the store file but not its folder.
    fs::create_directories(fs::path(hklm).parent_path());
    Sqlite(hklm,
           "CREATE TABLE keys(path TEXT PRIMARY KEY COLLATE NOCASE);"
           "CREATE TABLE vals(key TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, type INTEGER, data BLOB, "
           "PRIMARY KEY(key,name));"
           "INSERT INTO keys VALUES('SOFTWARE'),('SOFTWARE\\Orvo'),('SOFTWARE\\Orvo\\ServiziWeb');"
           "INSERT INTO vals VALUES('SOFTWARE\\Orvo\\ServiziWeb','IdMacchina',1,'{ABC}');"
           "INSERT INTO vals VALUES('SOFTWARE\\Orvo\\ServiziWeb','Count',4,7);"
           "INSERT INTO vals VALUES('SOFTWARE\\Orvo\\ServiziWeb','Negative',4,-1);");
    // Path lookup ignores case and surrounding backslashes, and value names ignore case too.
    EXPECT_EQ(ReadString(TRegRoot::HKLM, "\\software\\orvo\\serviziweb\\", "IDMACCHINA"), "{ABC}");
    std::uint32_t number = 0;
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\ServiziWeb", "count", number));
    EXPECT_EQ(number, 7u);
    // An integer stored as -1 reads back as 0xFFFFFFFF, the 32-bit unsigned form of -1.
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\ServiziWeb", "Negative", number));
    EXPECT_EQ(number, 0xFFFFFFFFu);
    // Only direct children are listed, spelled as stored.
    EXPECT_EQ(RegSubKeys(TRegRoot::HKLM, "SOFTWARE\\Orvo"), std::vector<std::string>{"ServiziWeb"});
}

TEST(Registry, ValuesRoundTripIgnoringCase)
{
    // The text holds quotes, a semicolon, an SQL comment marker, a newline, a tab and multibyte
    // UTF-8; all of it must come back unchanged.
    const std::string text = "Contabilità \"Più\" 'quoted'; DROP TABLE vals; --\n\ttab ß 日本";
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "Text", text));
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "Expand", "%TEMP%\\x", TRegType::ExpandString));
    ASSERT_TRUE(RegWriteInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "Zero", 0));
    ASSERT_TRUE(RegWriteInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "Max", 0xFFFFFFFFu));
    // An empty name is a valid value name, kept apart from the others.
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "", "default value"));

    EXPECT_EQ(ReadString(TRegRoot::HKLM, "software\\ORVO\\app", "TEXT"), text);
    // A doubled backslash inside the path is tolerated as well as leading and trailing ones.
    EXPECT_EQ(ReadString(TRegRoot::HKLM, "\\SOFTWARE\\\\Orvo\\App\\", "expand"), "%TEMP%\\x");
    EXPECT_EQ(ReadString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", ""), "default value");
    // number starts at 99, so the next check shows that the read really wrote the stored 0.
    std::uint32_t number = 99;
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "zero", number));
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "MAX", number));
    EXPECT_EQ(number, 0xFFFFFFFFu);

    // Rewriting under another spelling updates the one value and keeps the first spelling.
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "software\\orvo\\APP", "text", "new"));
    EXPECT_EQ(ReadString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "Text"), "new");
    // The names are listed in the order of their first write, with the first spelling of Text
    // kept.
    EXPECT_EQ(RegValueNames(TRegRoot::HKLM, "SOFTWARE\\ORVO\\APP"),
              (std::vector<std::string>{"Text", "Expand", "Zero", "Max", ""}));
    // A value may change its type.
    ASSERT_TRUE(RegWriteInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "Text", 5));
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\App", "Text", number));
    EXPECT_EQ(number, 5u);

    EXPECT_TRUE(RegKeyExists(TRegRoot::HKLM, "\\Software\\"));
    EXPECT_TRUE(RegKeyExists(TRegRoot::HKLM, "SOFTWARE\\orvo"));
    EXPECT_FALSE(RegKeyExists(TRegRoot::HKLM, "SOFTWARE\\Orv"));
    // The empty path lists the top-level keys.
    EXPECT_EQ(RegSubKeys(TRegRoot::HKLM, ""), std::vector<std::string>{"SOFTWARE"});
    // HKLM and HKCU are separate stores.
    EXPECT_FALSE(RegKeyExists(TRegRoot::HKCU, "SOFTWARE\\Orvo"));
    EXPECT_TRUE(RegWriteInteger(TRegRoot::HKLM, "SOFTWARE", "x", 1));
    // RegWriteString refuses the DWord type, so text can never be stored under an integer type.
    EXPECT_FALSE(RegWriteString(TRegRoot::HKLM, "SOFTWARE", "y", "1", TRegType::DWord));
}

TEST(Registry, ReadsWriteTheirDefaultOnlyForMissingValues)
{
    const std::string key = "SOFTWARE\\Orvo\\Vantel";

    // A missing value with an empty default: nothing is written, not even the store.
    std::string value;
    // The value is missing and the incoming default is empty: the read fails, and value stays
    // empty.
    EXPECT_FALSE(RegReadString(TRegRoot::HKLM, key, "IdUtente", 512, value));
    EXPECT_EQ(value, "");
    std::uint32_t number = 0;
    // For integers a zero default counts as empty, so nothing is written here either.
    EXPECT_FALSE(RegReadInteger(TRegRoot::HKLM, key, "Count", number));
    // Neither read created the store file or its folder.
    EXPECT_FALSE(fs::exists(RegStoreFile(TRegRoot::HKLM)));
    EXPECT_FALSE(fs::exists(OrvoTest::TestRoot() + "/var"));

    // A missing value with a default: the default is kept and written.
    value = "{DEFAULT}";
    // The read still reports false because the value was missing, but it stores the default; the
    // reads below find it.
    EXPECT_FALSE(RegReadString(TRegRoot::HKLM, key, "IdUtente", 512, value));
    EXPECT_EQ(value, "{DEFAULT}");
    number = 3;
    EXPECT_FALSE(RegReadInteger(TRegRoot::HKLM, key, "Count", number));
    EXPECT_EQ(number, 3u);
    value.clear();
    EXPECT_TRUE(RegReadString(TRegRoot::HKLM, key, "IdUtente", 512, value));
    EXPECT_EQ(value, "{DEFAULT}");
    number = 0;
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, key, "Count", number));
    EXPECT_EQ(number, 3u);

    // A present value wins over the incoming default.
    value = "other";
    // The incoming "other" is replaced by the stored value.
    EXPECT_TRUE(RegReadString(TRegRoot::HKLM, key, "IdUtente", 512, value));
    EXPECT_EQ(value, "{DEFAULT}");
    number = 8;
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, key, "Count", number));
    EXPECT_EQ(number, 3u);

    // A value of the other type fails the read but is never overwritten by the default.
    value = "text default";
    // Count holds a DWord, so reading it as text fails and leaves both the caller's default and
    // the stored number alone.
    EXPECT_FALSE(RegReadString(TRegRoot::HKLM, key, "Count", 512, value));
    EXPECT_EQ(value, "text default");
    number = 9;
    EXPECT_FALSE(RegReadInteger(TRegRoot::HKLM, key, "IdUtente", number));
    EXPECT_EQ(number, 9u);
    number = 0;
    // Both stored values are still the first defaults, 3 and {DEFAULT}.
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, key, "Count", number));
    EXPECT_EQ(number, 3u);
    EXPECT_EQ(ReadString(TRegRoot::HKLM, key, "IdUtente"), "{DEFAULT}");
}

TEST(Registry, LongValuesAreCutToTheMaximumInCharacters)
{
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "aè"; // 600 characters, 900 bytes
    ASSERT_TRUE(RegWriteString(TRegRoot::HKCU, "Software\\Orvo", "Long", longText));
    // A maximum of 512 counts characters, not bytes: 256 pairs of "aè" come back, which is 768
    // bytes, and no multibyte è is split.
    const std::string read = ReadString(TRegRoot::HKCU, "Software\\Orvo", "Long", 512);
    std::string expected;
    for (int i = 0; i < 256; ++i)
        expected += "aè";
    EXPECT_EQ(read, expected);
    // A maximum of 3 gives "aèa": three characters in four bytes.
    EXPECT_EQ(ReadString(TRegRoot::HKCU, "Software\\Orvo", "Long", 3), "aèa");
    // A maximum of 0 means no limit.
    EXPECT_EQ(ReadString(TRegRoot::HKCU, "Software\\Orvo", "Long", 0), longText);
    // The stored value itself is whole.
    EXPECT_EQ(ReadString(TRegRoot::HKCU, "Software\\Orvo", "Long", 1000), longText);
}

TEST(Registry, DeletingValuesAndKeys)
{
    const auto write = [](const std::string& key) {
        ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, key, "V", key));
    };
    // B_ and B% contain the SQL LIKE wildcards, while BC and Bx share B as a plain prefix;
    // deleting B must remove only B and the keys below it. The lowercase path puts D under B\C
    // through case-insensitive matching.
    for (const char* key : {"SOFTWARE\\Orvo\\A\\B", "SOFTWARE\\Orvo\\A\\B\\C", "software\\orvo\\a\\b\\c\\D",
                            "SOFTWARE\\Orvo\\A\\BC", "SOFTWARE\\Orvo\\A\\B_", "SOFTWARE\\Orvo\\A\\B%",
                            "SOFTWARE\\Orvo\\A\\Bx\\C", "SOFTWARE\\Orvo\\AB\\C"})
        write(key);
    ASSERT_TRUE(RegWriteInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\A\\B", "Other", 1));

    // The value name for deletion also ignores case.
    EXPECT_TRUE(RegDeleteValue(TRegRoot::HKLM, "SOFTWARE\\Orvo\\A\\B", "other"));
    EXPECT_FALSE(RegValueExists(TRegRoot::HKLM, "SOFTWARE\\Orvo\\A\\B", "Other"));
    EXPECT_TRUE(RegValueExists(TRegRoot::HKLM, "SOFTWARE\\Orvo\\A\\B", "V"));
    // Deleting a missing value still counts as success.
    EXPECT_TRUE(RegDeleteValue(TRegRoot::HKLM, "SOFTWARE\\Orvo\\A\\B", "Other")); // already gone

    // The subkeys are sorted without regard to case: C compares as c (0x63), after _ (0x5F), so B_
    // comes before BC.
    EXPECT_EQ(RegSubKeys(TRegRoot::HKLM, "SOFTWARE\\Orvo\\A"),
              (std::vector<std::string>{"B", "B%", "B_", "BC", "Bx"}));

    // Deletes B with C and D below it, and all their values, despite the different spelling and
    // surrounding backslashes.
    EXPECT_TRUE(RegDeleteKey(TRegRoot::HKLM, "\\software\\ORVO\\a\\b\\"));
    for (const char* gone : {"SOFTWARE\\Orvo\\A\\B", "SOFTWARE\\Orvo\\A\\B\\C", "SOFTWARE\\Orvo\\A\\B\\C\\D"}) {
        EXPECT_FALSE(RegKeyExists(TRegRoot::HKLM, gone)) << gone;
        EXPECT_FALSE(RegValueExists(TRegRoot::HKLM, gone, "V")) << gone;
    }
    for (const char* kept : {"SOFTWARE\\Orvo\\A", "SOFTWARE\\Orvo\\A\\BC", "SOFTWARE\\Orvo\\A\\B_",
                             "SOFTWARE\\Orvo\\A\\B%", "SOFTWARE\\Orvo\\A\\Bx\\C", "SOFTWARE\\Orvo\\AB\\C"}) {
        EXPECT_TRUE(RegKeyExists(TRegRoot::HKLM, kept)) << kept;
    }
    for (const char* kept : {"SOFTWARE\\Orvo\\A\\BC", "SOFTWARE\\Orvo\\A\\B_", "SOFTWARE\\Orvo\\A\\B%",
                             "SOFTWARE\\Orvo\\A\\Bx\\C", "SOFTWARE\\Orvo\\AB\\C"}) {
        EXPECT_EQ(ReadString(TRegRoot::HKLM, kept, "V"), kept);
    }
    EXPECT_EQ(RegSubKeys(TRegRoot::HKLM, "SOFTWARE\\Orvo\\A"), (std::vector<std::string>{"B%", "B_", "BC", "Bx"}));

    // A missing key also deletes successfully.
    EXPECT_TRUE(RegDeleteKey(TRegRoot::HKLM, "SOFTWARE\\Orvo\\A\\B")); // already gone
    // The empty root path is refused, and the store is left as it was.
    EXPECT_FALSE(RegDeleteKey(TRegRoot::HKLM, "\\"));                  // the root stays
    EXPECT_TRUE(RegKeyExists(TRegRoot::HKLM, "SOFTWARE"));
}

TEST(Registry, AbsentStoreReadsEmptyAndCreatesNothing)
{
    for (TRegRoot root : {TRegRoot::HKLM, TRegRoot::HKCU}) {
        EXPECT_FALSE(RegKeyExists(root, "SOFTWARE\\Orvo"));
        EXPECT_FALSE(RegValueExists(root, "SOFTWARE\\Orvo", "X"));
        EXPECT_TRUE(RegSubKeys(root, "").empty());
        EXPECT_TRUE(RegValueNames(root, "SOFTWARE").empty());
        // Deletes on a store that does not exist succeed, because there is nothing to remove.
        EXPECT_TRUE(RegDeleteValue(root, "SOFTWARE\\Orvo", "X"));
        EXPECT_TRUE(RegDeleteKey(root, "SOFTWARE\\Orvo"));
    }
    // None of the calls above created the store folder.
    EXPECT_FALSE(fs::exists(OrvoTest::TestRoot() + "/var"));

    // An empty file is a store without tables: still nothing there, and the first write fills it.
    OrvoTest::WriteFile(RegStoreFile(TRegRoot::HKLM), "");
    EXPECT_FALSE(RegKeyExists(TRegRoot::HKLM, "SOFTWARE"));
    // The first write adds the tables to the empty file.
    EXPECT_TRUE(RegWriteInteger(TRegRoot::HKLM, "SOFTWARE", "X", 1));
    EXPECT_TRUE(RegValueExists(TRegRoot::HKLM, "SOFTWARE", "X"));
}

TEST(Registry, DamagedStoreFailsWithoutBeingOverwritten)
{
    const std::string file = RegStoreFile(TRegRoot::HKCU);
    // 4096 bytes of 'x' are not a SQLite database.
    OrvoTest::WriteFile(file, std::string(4096, 'x'));
    std::string value = "default";
    // Unlike a missing value, a store that cannot be read fails the read, and the default stays
    // with the caller.
    EXPECT_FALSE(RegReadString(TRegRoot::HKCU, "Software", "V", 512, value));
    EXPECT_EQ(value, "default");
    EXPECT_FALSE(RegWriteString(TRegRoot::HKCU, "Software", "V", "x"));
    EXPECT_FALSE(RegDeleteKey(TRegRoot::HKCU, "Software"));
    EXPECT_FALSE(RegDeleteValue(TRegRoot::HKCU, "Software", "V"));
    // None of the failing calls rewrote or replaced the damaged file.
    EXPECT_EQ(OrvoTest::ReadFile(file), std::string(4096, 'x'));
}

TEST(Registry, ConcurrentWritersLoseNothing)
{
    // 3 writers each make 120 string writes and 120 integer writes, so 720 rows are expected in
    // vals.
    constexpr int kWriters = 3;
    constexpr int kValuesEach = 120;
    // The children start together on a pipe, with no store yet, so they also race to create it.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child closes its copy of the write end; otherwise the pipe would never reach
            // end of file, and the read below would block forever.
            close(gate[1]);
            char c;
            // read returns 0 once the parent closes its write end, and it is retried only when a
            // signal interrupts it.
            while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
            }
            int failures = 0;
            for (int i = 0; i < kValuesEach; ++i) {
                const std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
                // Strings are spread over the seven subkeys K0 to K6 (i % 7), and integers all go
                // to the shared parent, so the writers contend for the same keys.
                if (!RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Shared\\K" + std::to_string(i % 7), name, name))
                    ++failures;
                if (!RegWriteInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Shared", name, static_cast<std::uint32_t>(i)))
                    ++failures;
            }
            // _exit skips gtest and static teardown in the forked child, and the exit status
            // carries the failure count to the parent.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The children hold the only other copies of the write end, so closing the parent's copy
    // releases all of them at once.
    close(gate[0]);
    close(gate[1]); // opens the gate
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }

    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValuesEach; ++i) {
            const std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_EQ(ReadString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Shared\\K" + std::to_string(i % 7), name), name);
            std::uint32_t number = 12345;
            EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Shared", name, number));
            EXPECT_EQ(number, static_cast<std::uint32_t>(i));
        }
    }
    // 360 integer names sit under Shared itself.
    EXPECT_EQ(RegValueNames(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Shared").size(), std::size_t(kWriters * kValuesEach));
    EXPECT_EQ(RegSubKeys(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Shared").size(), 7u);
    // Besides the row count, integrity_check must print "ok", so concurrent writing left the
    // database consistent.
    EXPECT_EQ(Sqlite(RegStoreFile(TRegRoot::HKLM), "SELECT count(*) FROM vals; PRAGMA integrity_check;"),
              std::to_string(2 * kWriters * kValuesEach) + "\nok\n");
}
