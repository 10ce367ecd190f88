/*
 * Exercises TAppInfo, the descriptor of one installable program, and the TDatiApp record it
 * carries. It checks the version and name texts derived from the record, the install and setup
 * paths, the Install.info XML round trip, and the installed-state checks that read that file back.
 * It ends with the shortest fixed float formatting. CalcInfo builds the fully filled record most
 * tests start from, and Root prefixes every expected path with the test environment's root. Checks
 * that depend on number formatting set LC_ALL to C and call ReloadUserLocaleFormat first, then
 * unset and reload afterwards so later tests see the user locale again.
 */
#include "Descriptor/AppInfo.h"
#include "Descriptor/DescriptorJson.h"
#include "Descriptor/FloatText.h"
#include "Fixtures/TestEnvironment.h"
#include "Utils/LocaleFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

// Baseline record: release 11516, build "9.0.2", display version "9.00d" and a numeric Versione of
// 9.25 that the derived version texts below do not show, since they take VersioneStr.
TAppInfo CalcInfo()
{
    TAppInfo info;
    TDatiApp& d = info.DatiApp;
    d.IDLicenza = "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B";
    d.Id_RilascioOrvoStore = 11516;
    d.DataRilascio = "12/12/2026";
    d.ProgramName = "Calc";
    d.ProgramType = "PRO";
    d.FileName = "CalcPRO_Setup.exe";
    d.VersioneStr = "9.00d";
    d.Versione = 9.25;
    d.Build = "9.0.2";
    d.LngExt = "EN";
    d.LngStr = "English";
    d.SvnURL = "https://svn.orvo.example/repos/calc/tags/9.00d";
    d.SvnRev = 4711;
    d.SvnUser = "calc-reader";
    d.SvnPwd = "Rd#2026!pass";
    d.AppDirName = "Calc PRO";
    d.AppExeName = "CalcPro";
    return info;
}

// Expected paths are compared as plain text, so the root always carries its trailing "/".
std::string Root() { return OrvoTest::TestRoot() + "/"; }

} // namespace

TEST(AppInfo, DerivedTexts)
{
    TAppInfo info = CalcInfo();
    // The release version joins Build and the release id with a dot: "9.0.2" + "." + 11516.
    EXPECT_EQ(info.VersioneRilascio(), "9.0.2.11516");
    EXPECT_EQ(info.BuildRilascio(), 11516);
    // The flags select optional parts, joined by " - "; with Is64bit false the bitness reads
    // "x86", and the full form ends with the release version in brackets.
    EXPECT_EQ(info.ProductVers(true, true, true, true), "9.00d - EN - x86 - (9.0.2.11516)");
    EXPECT_EQ(info.ProductVers(true, false, true, false), "9.00d - EN");
    EXPECT_EQ(info.ProductVers(false, false, false, true), "9.00d");
    EXPECT_EQ(info.RegProductVers(), "9.00d - (9.0.2.11516)");
    EXPECT_EQ(info.AppNameVers(true, true, true), "Calc PRO v.9.00d - EN - x86 - (9.0.2.11516)");
    EXPECT_EQ(info.AppLinkName(), "Calc PRO v.9.00d");
    EXPECT_EQ(info.CompanyAppNameVers(), "Orvo - Calc PRO v.9.00d - EN - x86 - (9.0.2.11516)");
    // Unlike the display texts, the uninstall key name carries the release version, not
    // VersioneStr.
    EXPECT_EQ(info.RegkeyUninstallName(), "Orvo software S.p.A. Calc PRO 9.0.2.11516");
    // The setup package name joins program type, platform and language with "_".
    EXPECT_EQ(info.PacchettoSetup(), "PRO_Win32_EN");
    EXPECT_TRUE(info.ExistsShortcut());

    // Switching to 64 bit, a development label, the language "xx" and an empty program type shows
    // which parts drop out: "xx" never appears in the product texts, and the development label
    // stands where the language stood.
    info.DatiApp.Is64bit = true;
    info.DatiApp.IsCommonPath = true;
    info.DatiApp.VersioneSviluppo = "beta 2";
    info.DatiApp.LngExt = "xx";
    info.DatiApp.ProgramType = "";
    info.DatiApp.AppModuli = " Città";
    EXPECT_EQ(info.ProductVers(true, true, true, true), "9.00d - beta 2 - x64 - (9.0.2.11516)");
    EXPECT_EQ(info.ProductVers(true, false, false, true), "9.00d - x64");
    // AppModuli's leading blank plus the empty program type leave two blanks before "v.", and the
    // link name now also shows the bitness in brackets.
    EXPECT_EQ(info.AppLinkName(), "Calc Città  v.9.00d - beta 2 (x64)");
    EXPECT_EQ(info.CompanyAppNameVers(), "Orvo Common - Calc Città  v.9.00d - beta 2 - x64 - (9.0.2.11516)");
    // With no program type the package name starts at the platform.
    EXPECT_EQ(info.PacchettoSetup(), "Win64_xx");
    EXPECT_EQ(TAppInfo::BitnessText(true), "64 bit");
    EXPECT_EQ(TAppInfo::BitnessText(false), "32 bit");

    // The display-name pattern and its placeholders, ignoring case.
    TDatiApp d;
    d.ProgramName = "Calc";
    d.ProgramType = "PRO";
    // Without a display pattern the name is ProgramName, a blank and ProgramType.
    EXPECT_EQ(d.AppName(), "Calc PRO");
    // Placeholders are field names between "$" signs; text around them is kept as written.
    d.AppDisplayName = "Orvo $appprogramname$ $PROGRAMTYPE$$AppModuli$!";
    d.AppModuli = "+Moduli";
    EXPECT_EQ(d.AppName(), "Orvo Calc PRO+Moduli!");
    d.AppDisplayName = "   ";
    // A blank pattern counts as none; the modules text then follows the program name directly,
    // before the blank and the type.
    EXPECT_EQ(d.AppName(), "Calc+Moduli PRO");

    // AC_Versione formats Versione with two decimals in the user locale; the C locale fixes the
    // separator to a point, so 9.5 gives "9.50".
    setenv("LC_ALL", "C", 1);
    ReloadUserLocaleFormat();
    info.DatiApp.Versione = 9.5;
    EXPECT_EQ(info.AC_Versione(), "9.50");
    unsetenv("LC_ALL");
    ReloadUserLocaleFormat();
}

TEST(AppInfo, WindowsVersionNames)
{
    ASSERT_EQ(TAppInfo::WindowsVersionNames().size(), 26u);
    TAppInfo info;
    // Lookups ignore case; a name absent from the table, such as "Windows 11", and an empty name
    // both give 0, the same as "Unknown".
    for (const auto& [name, index] : std::vector<std::pair<std::string, int>>{
             {"Windows 7", 17}, {"WINDOWS 10", 24}, {"windows server 2016 technical preview", 25},
             {"Unknown", 0}, {"Windows 11", 0}, {"", 0}, {"Windows XP", 11}}) {
        info.DatiApp.WinMinVersion = name;
        EXPECT_EQ(info.GetMinWindowsVersion(), index) << name;
    }
}

TEST(AppInfo, FolderAndFileNames)
{
    TAppInfo info = CalcInfo();
    // The default install root lies below the test root, and every folder text ends with "/".
    EXPECT_EQ(info.InstallRoot(), Root() + "opt/Orvo/");
    EXPECT_EQ(info.InstallDir(), Root() + "opt/Orvo/Calc PRO/");
    // Updater data lives in the hidden ".InstallInfo" folder inside the install folder.
    EXPECT_EQ(info.InstallDirUpdater(), Root() + "opt/Orvo/Calc PRO/.InstallInfo/");
    EXPECT_EQ(info.AppInstallInfoName(false), Root() + "opt/Orvo/Calc PRO/.InstallInfo/Install.info");
    // The executable path is the install folder plus AppExeName with ".exe" appended.
    EXPECT_EQ(info.AppExeName(), Root() + "opt/Orvo/Calc PRO/CalcPro.exe");
    EXPECT_EQ(info.ShareAppExeName(), info.AppExeName());
    EXPECT_EQ(info.RegkeyName(), "Calc PRO");
    EXPECT_EQ(info.NameDataFile(), "Calc_PRO_Win32_EN_11516.data");

    const std::string cache = Root() + "tmp/~OrvoStoreSetup/Cache/0_11516";
    // The setup folder is the cache folder plus "~" and the release id; a trailing "/" on the
    // cache is not doubled.
    EXPECT_EQ(info.SetupDir(cache), cache + "/~11516/");
    EXPECT_EQ(info.SetupDir(cache + "/"), cache + "/~11516/");
    EXPECT_EQ(info.SetupDirSvn(cache), cache + "/~11516/.svn/");
    EXPECT_EQ(info.AppFilesInfoName(true, cache), cache + "/~11516/.InstallInfo/Files.info");
    EXPECT_EQ(info.AppUpdateInfoName(true, cache), cache + "/~11516/.InstallInfo/Update.info");

    info.BootPath = "/media/usb/Setup/";
    // The base depends on the flags: the boot path for BootFileData(false, false) and
    // BootDirDataFiles(true, true), the cache folder for BootDirDataFiles(false, true).
    EXPECT_EQ(info.BootFileData(false, false, cache), "/media/usb/Setup/DataFiles/Calc_PRO_Win32_EN_11516.data");
    EXPECT_EQ(info.BootDirDataFiles(false, true, cache), cache + "/DataFiles/");
    EXPECT_EQ(info.BootDirDataFiles(true, true, cache), "/media/usb/Setup/DataFiles/");

    // A blank install folder means the default; a chosen one gets its final "/".
    info.AppPath = "   ";
    EXPECT_EQ(info.InstallDir(), Root() + "opt/Orvo/Calc PRO/");
    info.AppPath = "/srv/apps/calc";
    EXPECT_EQ(info.InstallDir(), "/srv/apps/calc/");
    // Repeated trailing slashes collapse to one.
    info.AppPath = "/srv/apps/calc//";
    EXPECT_EQ(info.InstallDir(), "/srv/apps/calc/");

    // Empty folder and program names fall back to the program name; the registry key does not.
    info.AppPath.clear();
    info.DatiApp.AppDirName.clear();
    info.DatiApp.AppExeName = " ";
    info.DatiApp.IsCommonPath = true;
    // IsCommonPath moves the folder under ".Common" in the install root.
    EXPECT_EQ(info.InstallDir(), Root() + "opt/Orvo/.Common/Calc/");
    EXPECT_EQ(info.AppExeName(), Root() + "opt/Orvo/.Common/Calc/Calc.exe");
    // With IsCommonPath the key is "Common\\" followed by AppDirName as it stands, so an empty
    // AppDirName leaves only the prefix.
    EXPECT_EQ(info.RegkeyName(), "Common\\");
    info.DatiApp.AppDirName = "Runtime";
    EXPECT_EQ(info.RegkeyName(), "Common\\Runtime");
}

TEST(AppInfo, XmlRoundTripScramblesTheRepositoryValues)
{
    TAppInfo info = CalcInfo();
    // Quotes, angle brackets, ampersands and non-ASCII letters check that attribute values are
    // escaped on write and restored on read.
    info.DatiApp.AppDisplayName = "Calc \"PRO\" <Città> & 'more'";
    info.DatiApp.SvnPwd = "p\"w<d> &'x' è";
    info.DatiApp.IsVersioneSviluppo = false;
    info.DatiApp.CreateStartShortcut = false;
    info.DatiApp.CreateDesktopShortcut = true;
    // A value beyond 32 bits and a negative order check that wide and signed numbers survive the
    // text form.
    info.DatiApp.IdBeta = -9000000000LL;
    info.DatiApp.Ordine = -3;
    // logoProvider and DllDirSvn are not written; on load the target keeps what it already holds,
    // as checked below.
    info.DatiApp.logoProvider = "not stored";
    info.DllVerSvn = "1.8.11";
    info.AppPath = "/srv/apps/Calc PRO/";
    info.OldPath = "/opt/Orvo/Calc/";
    info.DllDirSvn = "not stored";

    const std::string file = Root() + "opt/Orvo/Calc PRO/.InstallInfo/Install.info";
    fs::create_directories(fs::path(file).parent_path());
    // The folder is created just before, because SaveToFile does not create folders (see the
    // reader test).
    ASSERT_TRUE(info.SaveToFile(file));
    const std::string text = OrvoTest::ReadFile(file);
    // The file starts with a UTF-8 byte order mark, then the AppInfo element with its attributes
    // in a fixed order, licence id and release id first.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF<AppInfo IDLicenza=\"6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B\" "
                         "Id_RilascioOrvoStore=\"11516\" ", 0), 0u);
    // Versione is written in shortest form with a point, so 9.25 stays "9.25".
    EXPECT_NE(text.find(" Versione=\"9.25\" "), std::string::npos);
    // The element closes with " />" and CRLF, with AppPath and OldPath last.
    EXPECT_NE(text.find("DllVersione=\"1.8.11\" Ordine=\"-3\" IsOpzionale=\"0\" IsObbligatorio=\"0\" "
                        "AppPath=\"/srv/apps/Calc PRO/\" OldPath=\"/opt/Orvo/Calc/\" />\r\n"),
              std::string::npos);
    // Booleans are written as "0" for false and "-1" for true.
    EXPECT_NE(text.find("IsVersioneSviluppo=\"0\""), std::string::npos);
    EXPECT_NE(text.find("CreateDesktopShortcut=\"-1\""), std::string::npos);
    // The repository address and credentials are never in clear; the file is owner-only.
    for (const char* secret : {"svn.orvo.example", "calc-reader", "Rd#2026"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file: permission bits 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(text.find("not stored"), std::string::npos);

    TAppInfo back;
    // Fields that the file does not carry must keep these prior values through the load.
    back.DatiApp.logoProvider = "kept";
    back.DllDirSvn = "kept too";
    back.IsMaster = true;
    ASSERT_TRUE(back.LoadFromFile(file));
    TDatiApp expected = info.DatiApp;
    expected.logoProvider = "kept";
    // Whole-record equality, with only logoProvider adjusted, shows that every stored field reads
    // back unchanged, the scrambled ones included.
    EXPECT_TRUE(back.DatiApp == expected);
    EXPECT_EQ(back.DatiApp.SvnPwd, "p\"w<d> &'x' è");
    EXPECT_EQ(back.DatiApp.AppDisplayName, info.DatiApp.AppDisplayName);
    EXPECT_EQ(back.DllVerSvn, "1.8.11");
    EXPECT_EQ(back.AppPath, info.AppPath);
    EXPECT_EQ(back.OldPath, info.OldPath);
    EXPECT_EQ(back.DllDirSvn, "kept too");
    EXPECT_TRUE(back.IsMaster);

    // A repository address longer than 99 characters reads back whole.
    info.DatiApp.SvnURL = "https://svn.orvo.example/" + std::string(150, 'r') + "/tags/9.00d";
    ASSERT_TRUE(info.SaveToFile(file));
    ASSERT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.DatiApp.SvnURL, info.DatiApp.SvnURL);
}

TEST(AppInfo, XmlReaderDefaultsAndErrors)
{
    TAppInfo info = CalcInfo();
    // Text before the AppInfo element is skipped, and an element with no attributes sets the
    // reader's defaults instead of keeping CalcInfo's values: SvnRev -2, the listed flags true,
    // the texts empty.
    ASSERT_TRUE(info.LoadXml("<State a=\"1\" /><AppInfo />"));
    EXPECT_EQ(info.DatiApp.SvnRev, -2);
    EXPECT_TRUE(info.DatiApp.IsVersioneSviluppo);
    EXPECT_TRUE(info.DatiApp.CreateControlPanelUninstall);
    EXPECT_TRUE(info.DatiApp.CreateStartShortcut);
    EXPECT_EQ(info.DatiApp.IDLicenza, "");
    EXPECT_EQ(info.DatiApp.IdProvider, "");
    EXPECT_EQ(info.DatiApp.ProgramName, "");
    EXPECT_EQ(info.DatiApp.SvnURL, "");
    EXPECT_EQ(info.AppPath, "");

    // Attributes in another order are found too; a value that is not scrambled text counts as
    // absent.
    ASSERT_TRUE(info.LoadXml("<AppInfo  Rev = '12' ProgramName=\"Calc\" User=\"ZZZZ\" />"));
    // Single quotes and blanks around "=" are accepted.
    EXPECT_EQ(info.DatiApp.SvnRev, 12);
    EXPECT_EQ(info.DatiApp.ProgramName, "Calc");
    // The User attribute feeds SvnUser, which stays empty here.
    EXPECT_EQ(info.DatiApp.SvnUser, "");

    // A different root element name gives false, as does a missing file.
    EXPECT_FALSE(info.LoadXml("<AppInfos a=\"1\"/>"));
    EXPECT_FALSE(info.LoadFromFile(Root() + "missing/Install.info"));
    // Values that do not convert to the field's type throw EConvertError; malformed markup, an
    // unquoted value or an unterminated tag, throws EXmlFormatError.
    EXPECT_THROW(info.LoadXml("<AppInfo Rev=\"x12\" />"), EConvertError);
    EXPECT_THROW(info.LoadXml("<AppInfo Is64bit=\"yes\" />"), EConvertError);
    EXPECT_THROW(info.LoadXml("<AppInfo Rev=12 />"), EXmlFormatError);
    EXPECT_THROW(info.LoadXml("<AppInfo Rev=\"12\" "), EXmlFormatError);
    // A folder that does not exist: nothing written.
    EXPECT_FALSE(info.SaveToFile(Root() + "missing/Install.info"));
    EXPECT_FALSE(fs::exists(Root() + "missing"));
}

TEST(AppInfo, InstalledStateTests)
{
    // descriptor is the package about to be installed; installed plays the Install.info an earlier
    // setup left behind.
    TAppInfo descriptor = CalcInfo();
    descriptor.DatiApp.Is64bit = true;
    // With no install folder at all, the package is a first install, not a repair, and not the
    // same product.
    EXPECT_TRUE(descriptor.AppIsFirstInstall());
    EXPECT_FALSE(descriptor.AppIsRepair());
    EXPECT_FALSE(descriptor.AppIsEqualProductVers());

    fs::create_directories(descriptor.InstallDirUpdater());
    TAppInfo installed = descriptor;
    // Program name and language differ only in case and the release is older, yet the product
    // counts as the same, so that comparison ignores case and release id.
    installed.DatiApp.ProgramName = "CALC";
    installed.DatiApp.LngExt = "en";
    installed.DatiApp.Id_RilascioOrvoStore = 11000;
    ASSERT_TRUE(installed.SaveToFile(descriptor.AppInstallInfoName(false)));
    EXPECT_TRUE(descriptor.AppIsEqualProductVers());
    EXPECT_FALSE(descriptor.AppIsRepair());
    // Without Files.info and Update.info it is still a first installation.
    EXPECT_TRUE(descriptor.AppIsFirstInstall());
    OrvoTest::WriteFile(descriptor.AppFilesInfoName(false), "<files> </files>");
    OrvoTest::WriteFile(descriptor.AppUpdateInfoName(false), "<Update />");
    // Only with Install.info, Files.info and Update.info all present does an existing install
    // count.
    EXPECT_FALSE(descriptor.AppIsFirstInstall());

    installed.DatiApp.Id_RilascioOrvoStore = 11516;
    ASSERT_TRUE(installed.SaveToFile(descriptor.AppInstallInfoName(false)));
    // A repair also needs the same release id.
    EXPECT_TRUE(descriptor.AppIsRepair());

    // Another family (32 bit) or development flag is another product.
    installed.DatiApp.Is64bit = false;
    ASSERT_TRUE(installed.SaveToFile(descriptor.AppInstallInfoName(false)));
    // A different bitness makes another product, and the install counts as a first one again.
    EXPECT_FALSE(descriptor.AppIsEqualProductVers());
    EXPECT_TRUE(descriptor.AppIsFirstInstall());
    installed.DatiApp.Is64bit = true;
    installed.DatiApp.IsVersioneSviluppo = false;
    ASSERT_TRUE(installed.SaveToFile(descriptor.AppInstallInfoName(false)));
    EXPECT_FALSE(descriptor.AppIsEqualProductVers());
}

TEST(FloatText, ShortestFixedText)
{
    setenv("LC_ALL", "C", 1);
    ReloadUserLocaleFormat();
    // Each result is the shortest text that reads back to the same double, in fixed notation
    // without exponent.
    EXPECT_EQ(FormatFloatShortest(9.5), "9.5");
    EXPECT_EQ(FormatFloatShortest(9), "9");
    EXPECT_EQ(FormatFloatShortest(-0.25), "-0.25");
    // 0.1 + 0.2 is not exactly 0.3, so the shortest round-trip text needs 17 significant digits.
    EXPECT_EQ(FormatFloatShortest(0.1 + 0.2), "0.30000000000000004");
    // 1e300 in fixed notation is "1" followed by 300 zeros: 301 characters.
    EXPECT_EQ(FormatFloatShortest(1e300).size(), 301u);
    // The smallest subnormal double writes out as "0." followed by more than 300 digits.
    EXPECT_GT(FormatFloatShortest(5e-324).size(), 300u);
    unsetenv("LC_ALL");
    ReloadUserLocaleFormat();
}
