// The notification library as the program uses it: unpacked from the resource of the built
// setup program into a resource sub-folder, loaded, called and unloaded for each notification.
#include "Apps/SetupNotify.h"
#include "Platform/DynamicLibrary.h"
#include "Platform/ResourceBundle.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Utils/SystemQueries.h"
#include "Utils/ZipHelpers.h"

#include "Fixtures/TestEnvironment.h"
#include "Startup/StartupFolders.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

using TSendProc = int (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                          const char16_t*, const char16_t*, const char16_t*, const char16_t*);

// Unpacks the "QorbSetupLib" resource of the built setup program into `folder` as the start-up
// does, and answers the library file.
std::string UnpackLibraryInto(const std::string& folder)
{
    fs::create_directories(folder);
    const std::string archive = folder + "QorbSetupLib";
    // Reads the raw "QorbSetupLib" RCDATA resource out of the built setup executable and writes it
    // as an archive file inside the target folder.
    OrvoTest::WriteFile(archive, Platform::LoadResource(ORVOSTORE_SETUP_EXE, Platform::RT_RCDATA, "QorbSetupLib"));
    int entries = 0, unzipped = 0;
    // Only the return value is checked; the counts written to entries and unzipped are ignored.
    EXPECT_TRUE(UnzipAll(archive, folder, entries, nullptr, nullptr, nullptr, unzipped));
    // The archive is removed once unpacked, leaving only its entries in the folder.
    fs::remove(archive);
    // The library path is returned even if unpacking failed; the EXPECT above reports that case.
    return folder + NotificationLibFile;
}

std::vector<std::string> ReadLines(const std::string& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The tests share this area under the test temporary folder, and the notification log is written
// to its Log sub-folder.
std::string SetupArea() { return OrvoTest::TestTmp() + "/~OrvoStoreSetup/"; }

// The log assertions below compare against these exact field texts.
TDatiApp SampleMaster()
{
    TDatiApp master;
    master.IDLicenza = "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B";
    master.IdProvider = "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";
    master.Id_RilascioOrvoStore = 11516;
    master.ProgramName = "Calc Contabilità";
    master.VersioneStr = "9.00d";
    master.LngExt = "ITA";
    return master;
}

// Forces the connection test for one test and restores it afterwards.
struct TForcedConnection {
    // The current setting is saved before forcing, so the destructor puts back the earlier value
    // even when an ASSERT ends the test early.
    explicit TForcedConnection(bool force) : FBefore(IsForceConnection()) { SetForceConnection(force); }
    ~TForcedConnection() { SetForceConnection(FBefore); }
    bool FBefore;
};

} // namespace

TEST(SetupNotify, TheCarriedLibraryIsTheBuiltOneUnderTheLoadedName)
{
    // The built library's file name must equal the name the program loads, and the unpacked bytes
    // must match that file exactly.
    EXPECT_EQ(fs::path(ORVOSTORE_NOTIFY_LIB).filename().string(), NotificationLibFile);
    const std::string library = UnpackLibraryInto(SetupArea() + "Resource/0_11516/");
    EXPECT_EQ(OrvoTest::ReadFile(library), OrvoTest::ReadFile(ORVOSTORE_NOTIFY_LIB));
    Platform::TDynamicLibrary loaded;
    ASSERT_TRUE(loaded.Load(library)) << loaded.Error();
    EXPECT_NE(loaded.Symbol("SendSetupNotify"), nullptr);
}

TEST(SetupNotify, EachCallAppendsOneLineWithTheEventLastInTheSetupLogFolder)
{
    const std::string library = UnpackLibraryInto(SetupArea() + "Resource/0_11516/");
    const std::string log = SetupArea() + "Log/notifications.log";

    // Non-ASCII text, a surrogate pair, and the separators and line ends a message may hold.
    TDatiApp master = SampleMaster();
    master.ProgramName = "Calc Contabilità € 日本 😀";
    // Each CallNotificationLibrary call loads the library, sends one notification and reports
    // success.
    ASSERT_TRUE(CallNotificationLibrary(library, SetupNotifyArguments(master, TSetupNotifyEvent::snStart, "")));
    ASSERT_TRUE(CallNotificationLibrary(
        library, SetupNotifyArguments(master, TSetupNotifyEvent::snCancel, "Errore; rete\r\nC:\\tmp\tfine")));
    master.ProgramName = "Calc";
    ASSERT_TRUE(CallNotificationLibrary(library, SetupNotifyArguments(master, TSetupNotifyEvent::snComplete, "")));

    // Every line starts with the fixed program id, followed by IDLicenza, IdProvider and
    // Id_RilascioOrvoStore of the master, then the name, version, language, message and event.
    const std::string fixed = std::string(OrvoStoreSetupProgramGuid) +
                              "; 6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B; {0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}; 11516; ";
    // The message's separators and control characters are escaped so each notification stays on
    // one line: ';' becomes '\;', CR LF becomes \r\n, a backslash is doubled, and a tab becomes
    // \x09.
    EXPECT_EQ(ReadLines(log), (std::vector<std::string>{
                                  fixed + "Calc Contabilità € 日本 😀; 9.00d; ITA; ; START",
                                  fixed + "Calc Contabilità € 日本 😀; 9.00d; ITA; Errore\\; rete\\r\\nC:\\\\tmp\\x09fine; CANCEL",
                                  fixed + "Calc; 9.00d; ITA; ; COMPLETE",
                              }));
    EXPECT_EQ(std::string(OrvoStoreSetupProgramGuid).size(), 38u);
    // The log file must grant no permissions to group or others.
    EXPECT_EQ(fs::status(log).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST(SetupNotify, TheExportToleratesNullTextsAndLoneSurrogates)
{
    const std::string library = UnpackLibraryInto(SetupArea() + "Resource/1_7/");
    fs::remove_all(SetupArea() + "Log");   // the library recreates the log folder
    Platform::TDynamicLibrary loaded;
    ASSERT_TRUE(loaded.Load(library)) << loaded.Error();
    const auto send = reinterpret_cast<TSendProc>(loaded.Symbol("SendSetupNotify"));
    ASSERT_NE(send, nullptr);
    // The array holds two unpaired surrogates between letters, and each one is written to the log
    // as U+FFFD.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    // Null pointers count as empty fields: the call returns 0 and still writes a line of nine
    // empty fields.
    EXPECT_EQ(send(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(send(lone, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, u"START", nullptr), 0);
    EXPECT_EQ(ReadLines(SetupArea() + "Log/notifications.log"),
              (std::vector<std::string>{"; ; ; ; ; ; ; ; ", "a\uFFFDb\uFFFD; ; ; ; ; ; ; ; START"}));
}

TEST(SetupNotify, ConcurrentNotificationsNeverMixTheirLines)
{
    const std::string library = UnpackLibraryInto(SetupArea() + "Resource/0_11516/");
    const TDatiApp master = SampleMaster();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                CallNotificationLibrary(library, SetupNotifyArguments(master, TSetupNotifyEvent::snStart,
                                                                      std::string(2000, static_cast<char>('a' + t))));
        });
    for (auto& thread : threads)
        thread.join();
    const auto lines = ReadLines(SetupArea() + "Log/notifications.log");
    ASSERT_EQ(lines.size(), 100u);
    for (const std::string& line : lines) {
        ASSERT_GT(line.size(), 2020u);
        // The message ends 7 characters before the line's end, which is the length of "; START".
        // If another thread's write had landed inside the line, the message would no longer be a
        // single repeated letter.
        const std::string message = line.substr(line.size() - 2000 - 7, 2000);
        EXPECT_EQ(message, std::string(2000, message[0]));
        EXPECT_EQ(line.substr(line.size() - 7), "; START");
    }
}

TEST(SetupNotify, SendSetupNotifyUsesTheLibraryOfThisSetupWhenConnected)
{
    TStartupContext& ctx = Startup();
    // The start-up context is process-wide, so its master is swapped for the sample here and
    // restored at the end of the test.
    const TDatiApp masterBefore = ctx.MasterAppAtStart;
    ctx.MasterAppAtStart = SampleMaster();
    // The library is unpacked into the setup's start-up resource folder, and the notification is
    // expected in the log folder that GetLogDir names.
    const std::string library = UnpackLibraryInto(StartupResourceSetupDir());
    const std::string log = GetLogDir() + "notifications.log";
    {
        TForcedConnection connected(true);
        EXPECT_TRUE(SendSetupNotify(*TakeJobContext(), SampleMaster(), TSetupNotifyEvent::snComplete, ""));
        EXPECT_EQ(ReadLines(log), std::vector<std::string>{std::string(OrvoStoreSetupProgramGuid) +
                                                             "; 6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B; "
                                                             "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}; 11516; "
                                                             "Calc Contabilità; 9.00d; ITA; ; COMPLETE"});
    }
    {
        // Without a connection nothing is sent.
        TForcedConnection notForced(false);
        // This can only be checked on a machine that is really offline; with a working connection,
        // nothing shows that no notification is sent.
        if (!IsInternetConnected()) {
            EXPECT_FALSE(SendSetupNotify(*TakeJobContext(), SampleMaster(), TSetupNotifyEvent::snStart, ""));
            // The log still holds only the single line from the connected call.
            EXPECT_EQ(ReadLines(log).size(), 1u);
        }
    }
    ctx.MasterAppAtStart = masterBefore;
}

TEST(SetupNotify, AMissingLibraryOrExportIsIgnored)
{
    TForcedConnection connected(true);
    // Another real shared library without the export: the one zip_open comes from.
    Dl_info info{};
    // dladdr finds the file of the loaded library that defines zip_open, giving a real shared
    // object without the SendSetupNotify export.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zip_open), &info), 0);
    const std::string otherLibrary = fs::canonical(info.dli_fname).string();
    const std::string folder = SetupArea() + "Resource/0_11516/";
    OrvoTest::WriteFile(folder + "not-a-library.so", "just text");

    const TSetupNotifyArguments arguments = SetupNotifyArguments(SampleMaster(), TSetupNotifyEvent::snStart, "");
    // A missing file, a text file, a library without the export, a bare name and an empty path
    // each make CallNotificationLibrary answer false.
    for (const std::string& file : {folder + "missing.so", folder + "not-a-library.so", otherLibrary,
                                    std::string("QorbSetupLib.so"), std::string()})
        EXPECT_FALSE(CallNotificationLibrary(file, arguments)) << file;
    // The setup's own resource folder without the library.
    EXPECT_FALSE(SendSetupNotify(*TakeJobContext(), SampleMaster(), TSetupNotifyEvent::snStart, ""));
    EXPECT_FALSE(fs::exists(SetupArea() + "Log/notifications.log"));
}
