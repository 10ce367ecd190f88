/*
 * Tests the command-line packing tool end to end by running it as a child process and inspecting
 * what it leaves behind: the packed setup copy, its RCDATA resources, standard output, standard
 * error and the exit code. RunPack sends each run's standard streams through numbered files in the
 * test folder. PackSample builds on RunPack to pack the built setup executable with the sample
 * descriptor. Most tests read that copy back through the descriptor, resource and zip helpers. In
 * the cases tested, argument mistakes exit with 2 and bad files or contents with 1, and neither
 * leaves output behind. The last two tests call the descriptor resource's save and load methods
 * directly, without the tool.
 */
#include "Descriptor/AcResourceStream.h"
#include "Descriptor/CredentialCipher.h"
#include "Descriptor/FilesDispatcherData.h"
#include "Descriptor/PackageDescriptionWriter.h"
#include "Descriptor/SetupServiceClient.h"
#include "DescriptorSamples.h"
#include "Platform/ElfImage.h"
#include "Platform/ResourceBundle.h"
#include "Transfer/Sha256.h"
#include "Utils/IOStream.h"
#include "Utils/ZipHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvoStore;
namespace fs = std::filesystem;

// Handed to posix_spawn so the tool runs with this test process's environment.
extern char** environ;

namespace {

// ExitCode stays -1 when the tool could not be started at all.
struct TRunResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Runs the packing tool with the arguments, standard input from AInput.
TRunResult RunPack(const std::vector<std::string>& AArgs, const std::string& AInput = {})
{
    // Each run gets its own run<N>.in/.out/.err files, so earlier runs in the same process are not
    // overwritten and stay available for inspection.
    static int counter = 0;
    const std::string base = OrvoTest::TestDir() + "/run" + std::to_string(++counter);
    OrvoTest::WriteFile(base + ".in", AInput);
    // The child's standard input, output and error are opened on files rather than pipes. The tool
    // can then write any amount without this process having to read while it waits for the child.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (base + ".in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv = {ORVOSTORE_PACK_EXE};
    argv.insert(argv.end(), AArgs.begin(), AArgs.end());
    // These pointers point into the strings of argv, so argv must outlive the spawn; posix_spawn
    // needs the trailing nullptr as the end of the list.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    TRunResult result;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A signal death maps to 128 plus the signal, for example 139 for signal 11. A crash can
        // then never look like success or like the tested exit codes 1 and 2.
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The files are read even when the spawn failed, so a failed start gives whatever they hold
    // with ExitCode -1.
    result.Out = OrvoTest::ReadFile(base + ".out");
    result.Err = OrvoTest::ReadFile(base + ".err");
    return result;
}

std::string InTest(const std::string& AName) { return OrvoTest::TestDir() + "/" + AName; }

// Uses EXPECT rather than ASSERT so a failed pack is reported while the caller goes on; the output
// path is returned either way.
std::string PackSample(const std::string& AOutputName = "calc-setup")
{
    const std::string output = InTest(AOutputName);
    const TRunResult run = RunPack({"--template", ORVOSTORE_SETUP_EXE, "--descriptor",
                                    OrvoTest::DescriptorSamplePath("calc_setup.json"), "--output", output});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return output;
}

} // namespace

TEST(PackTool, CopyOfTheSetupCarriesTheSameDescriptorText)
{
    const std::string templateBytes = OrvoTest::ReadFile(ORVOSTORE_SETUP_EXE);
    const std::string output = PackSample();

    // Reads the descriptor back out of the packed file's resources; it must equal the fixture text
    // byte for byte and still parse into a setup list.
    TAcInfoLicenza info;
    info.LoadFromResFile(output);
    EXPECT_EQ(info.FDataJson, OrvoTest::CalcSetupJson());
    std::unique_ptr<TAppSetupList> list;
    std::string message;
    ASSERT_TRUE(TRESTConnect::LoadRestFromDataJson(info.FDataJson, list, message)) << message;
    EXPECT_EQ(list->GetMaster().AppName(), "Calc Contabilità PRO");

    // The copy keeps the program in front and its permission bits; the template is untouched.
    const std::string copy = OrvoTest::ReadFile(output);
    // The resources follow the program image, so the packed copy must be longer than the template.
    ASSERT_GT(copy.size(), templateBytes.size());
    const int fd = ::open(ORVOSTORE_SETUP_EXE, O_RDONLY | O_CLOEXEC);
    // ElfImageExtent gives where the ELF image itself ends inside a file of the given size. Only
    // that many leading bytes must match, because everything after it is the rewritten resource
    // area.
    const std::uint64_t programSize = Platform::ElfImageExtent(fd, templateBytes.size()).End;
    ::close(fd);
    ASSERT_GT(programSize, 0u);
    EXPECT_EQ(copy.compare(0, programSize, templateBytes, 0, programSize), 0);
    // The template's own resources (the notification library) travel along.
    EXPECT_EQ(Platform::LoadResource(output, Platform::RT_RCDATA, "QorbSetupLib"),
              Platform::LoadResource(ORVOSTORE_SETUP_EXE, Platform::RT_RCDATA, "QorbSetupLib"));
    // Permission bits are carried over so the packed setup stays executable.
    EXPECT_EQ(fs::status(output).permissions(), fs::status(ORVOSTORE_SETUP_EXE).permissions());
    EXPECT_EQ(OrvoTest::ReadFile(ORVOSTORE_SETUP_EXE), templateBytes);

    const TRunResult listed = RunPack({"--list", output});
    EXPECT_EQ(listed.ExitCode, 0);
    // --list prints a type column and a name column per resource.
    EXPECT_NE(listed.Out.find("RCDATA   INFOLICENZA"), std::string::npos) << listed.Out;

    // The resource name is matched regardless of case here (lowercase now, uppercase below). With
    // --json only the text is written, without its count prefix.
    const TRunResult extracted = RunPack({"--extract", "infolicenza", output, "--json", "--out", InTest("d.json")});
    EXPECT_EQ(extracted.ExitCode, 0) << extracted.Err;
    EXPECT_EQ(OrvoTest::ReadFile(InTest("d.json")), OrvoTest::CalcSetupJson());
    // Without --json or --out the raw resource goes to standard output: a 32-bit byte count
    // followed by the text.
    const TRunResult raw = RunPack({"--extract", "INFOLICENZA", output});
    ASSERT_EQ(raw.ExitCode, 0);
    // The count is compared as the host stores a uint32. That is the little-endian layout
    // DescriptorStreamLayout checks, on a little-endian machine.
    const std::uint32_t count = OrvoTest::CalcSetupJson().size();
    EXPECT_EQ(raw.Out.substr(0, 4), std::string(reinterpret_cast<const char*>(&count), 4));
    EXPECT_EQ(raw.Out.substr(4), OrvoTest::CalcSetupJson());
}

TEST(PackTool, TheTemplateBesideTheToolIsChosenByTheKindOfSetup)
{
    const std::string sample = OrvoTest::DescriptorSamplePath("calc_setup.json");
    // --system-libraries takes the program that uses the system's libraries, beside the tool.
    const TRunResult plain = RunPack({"--system-libraries", "--descriptor", sample, "--output", InTest("plain")});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
    TAcInfoLicenza info;
    info.LoadFromResFile(InTest("plain"));
    EXPECT_EQ(info.FDataJson, OrvoTest::CalcSetupJson());
    // The image extent is taken from the packed copy; its leading program bytes must be the
    // template's.
    const int fd = ::open(InTest("plain").c_str(), O_RDONLY | O_CLOEXEC);
    const std::string templateBytes = OrvoTest::ReadFile(ORVOSTORE_SETUP_EXE);
    const std::uint64_t programSize = Platform::ElfImageExtent(fd, templateBytes.size()).End;
    ::close(fd);
    EXPECT_EQ(OrvoTest::ReadFile(InTest("plain")).compare(0, programSize, templateBytes, 0, programSize), 0);

    // A template that carries its run-time is not one that uses the system's libraries.
    const std::string carrying = InTest("carrying");
    // A copy of the template gets a RunTimeId resource, written in place with the tool itself; its
    // content does not matter to this test.
    fs::copy_file(ORVOSTORE_SETUP_EXE, carrying);
    OrvoTest::WriteFile(InTest("id"), "0123456789abcdef0123456789abcdef");
    ASSERT_EQ(RunPack({"--add-resource", "RunTimeId", InTest("id"), carrying}).ExitCode, 0);
    const TRunResult refused =
        RunPack({"--template", carrying, "--system-libraries", "--descriptor", sample, "--output", InTest("out2")});
    // Refused as an argument error (2), and no output file is created.
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Err.find("carries its run-time"), std::string::npos) << refused.Err;
    EXPECT_FALSE(fs::exists(InTest("out2")));
}

TEST(PackTool, BadArgumentsAndInputsFailCleanlyWithoutOutput)
{
    const std::string sample = OrvoTest::DescriptorSamplePath("calc_setup.json");
    OrvoTest::WriteFile(InTest("not.json"), "Calc PRO 9.00d");
    // A successful envelope whose GetInfoSetup is empty; failed.json has a false Result whose Msg
    // must reach standard error; wrong-type.json has InfoSetup as a string.
    OrvoTest::WriteFile(InTest("no-setup.json"), R"({"Response":{"GetInfoSetup":{}},"Result":true,"Msg":null})");
    OrvoTest::WriteFile(InTest("failed.json"), R"({"Response":{},"Result":false,"Msg":"Licenza revocata"})");
    OrvoTest::WriteFile(InTest("wrong-type.json"), R"({"Response":{"GetInfoSetup":{"InfoSetup":"Calc"}},"Result":true})");
    // A setup whose resources are damaged: a packed copy cut short by a few bytes.
    const std::string packed = PackSample("packed");
    std::string damaged = OrvoTest::ReadFile(packed);
    // The resources sit at the end of the file, so cutting 7 bytes damages the resource data while
    // the program part stays intact.
    damaged.resize(damaged.size() - 7);
    OrvoTest::WriteFile(InTest("damaged"), damaged);
    // Every failing case aims at this path inside "out", so the folder must still be empty after
    // the loop.
    const std::string out = InTest("out/new-setup");
    fs::create_directories(InTest("out"));

    struct TCase {
        std::vector<std::string> Args;
        int ExitCode;
        std::string Message;
    };
    // Each case gives the arguments, the exit code and a piece of the standard error text. A JSON
    // file given as --template must be refused as not a setup executable; an existing folder as
    // --output must be refused rather than written into.
    const std::vector<TCase> cases = {
        {{}, 2, "No command given"},
        {{"--frobnicate"}, 2, "Unknown argument: --frobnicate"},
        {{"--template", ORVOSTORE_SETUP_EXE, "--descriptor", sample}, 2, "needs --descriptor and --output"},
        {{"--template", ORVOSTORE_SETUP_EXE, "--descriptor", sample, "--output"}, 2, "--output needs a value"},
        {{"--list", "x", "--scramble", "y"}, 2, "cannot be combined"},
        {{"--template", ORVOSTORE_SETUP_EXE, "--descriptor", InTest("missing.json"), "--output", out}, 1,
         "descriptor file not found"},
        {{"--template", ORVOSTORE_SETUP_EXE, "--descriptor", InTest("not.json"), "--output", out}, 1,
         "is not valid JSON:\n[json.exception.parse_error.101] parse error at line 1, column 1"},
        {{"--template", ORVOSTORE_SETUP_EXE, "--descriptor", InTest("no-setup.json"), "--output", out}, 1,
         "holds no setup"},
        {{"--template", ORVOSTORE_SETUP_EXE, "--descriptor", InTest("failed.json"), "--output", out}, 1,
         "Licenza revocata"},
        {{"--template", ORVOSTORE_SETUP_EXE, "--descriptor", InTest("wrong-type.json"), "--output", out}, 1,
         "\"InfoSetup\" of \"GetInfoSetup\" is not a JSON object"},
        {{"--template", InTest("no-such-setup"), "--descriptor", sample, "--output", out}, 1,
         "Setup executable not found"},
        {{"--template", InTest("damaged"), "--descriptor", sample, "--output", out}, 1, "damaged"},
        {{"--template", InTest("not.json"), "--descriptor", sample, "--output", out}, 1, "Not a setup executable"},
        {{"--template", ORVOSTORE_SETUP_EXE, "--descriptor", sample, "--output", InTest("nowhere/new-setup")}, 1,
         "does not exist"},
        {{"--template", ORVOSTORE_SETUP_EXE, "--descriptor", sample, "--output", InTest("out")}, 1,
         "The output is a folder"},
        {{"--list", InTest("missing")}, 1, "File not found"},
        {{"--extract", "NoSuchLib", packed, "--out", out}, 1, "Resource NoSuchLib not found"},
        {{"--extract", "INFOLICENZA", InTest("damaged"), "--out", out}, 1, "damaged"},
    };
    for (const TCase& c : cases) {
        std::string joined;
        for (const auto& a : c.Args)
            joined += a + " ";
        const TRunResult run = RunPack(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << joined << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << joined << "\n" << run.Err;
        // An uncaught exception's termination message contains "what()"; every failure here must
        // be reported by the tool, not end in termination.
        EXPECT_EQ(run.Err.find("what()"), std::string::npos);
        EXPECT_FALSE(fs::exists(out)) << joined;
        // A missing parent folder of the output must be reported, not created.
        EXPECT_FALSE(fs::exists(InTest("nowhere"))) << joined;
    }
    // Nothing else (no temporary file) was left in the output folder.
    EXPECT_TRUE(fs::is_empty(InTest("out")));

    // A failing run leaves an existing output as it was.
    OrvoTest::WriteFile(out, "previous setup");
    // The descriptor is invalid JSON; the existing output must keep its previous content, so the
    // tool may not truncate it before the input is known to be good.
    const TRunResult run = RunPack({"--template", ORVOSTORE_SETUP_EXE, "--descriptor", InTest("not.json"), "--output", out});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(OrvoTest::ReadFile(out), "previous setup");
}

TEST(PackTool, AddResourceWritesRawOrZippedBytesInPlace)
{
    const std::string setup = PackSample();
    const std::string descriptorBefore = Platform::LoadResource(setup, Platform::RT_RCDATA, "INFOLICENZA");
    // The length argument keeps the embedded NUL and the 0xFF byte, so the resource is checked to
    // be binary-safe.
    OrvoTest::WriteFile(InTest("lib/Notify.so"), std::string("\x7F" "ELF library bytes\0\xFF", 20));
    // Executable bits are set so the unzipped copy can be checked to keep them.
    fs::permissions(InTest("lib/Notify.so"), fs::perms(0755));
    OrvoTest::WriteFile(InTest("plain.bin"), "raw resource");

    const TRunResult raw = RunPack({"--add-resource", "Plain", InTest("plain.bin"), setup});
    ASSERT_EQ(raw.ExitCode, 0) << raw.Err;
    // Added as "Plain", read as "plain": the lookup here ignores case.
    EXPECT_EQ(Platform::LoadResource(setup, Platform::RT_RCDATA, "plain"), "raw resource");

    // Zipped: one entry at the archive's root with the file's name, bytes and executable bits;
    // adding again replaces the entry instead of adding a second one.
    for (int round = 0; round < 2; ++round) {
        const TRunResult zipped = RunPack({"--add-resource", "NotifyLib", InTest("lib/Notify.so"), setup, "--zip"});
        ASSERT_EQ(zipped.ExitCode, 0) << zipped.Err;
    }
    OrvoTest::WriteFile(InTest("notify.zip"), Platform::LoadResource(setup, Platform::RT_RCDATA, "NotifyLib"));
    std::vector<std::string> names;
    // An empty prefix lists every entry; only the bare file name must appear, with no "lib/"
    // folder part.
    ListZipEntries(InTest("notify.zip"), "", names);
    EXPECT_EQ(names, std::vector<std::string>{"Notify.so"});
    int entries = 0, unzipped = 0;
    // The null arguments pass no callbacks; only the resulting file content and mode are checked.
    ASSERT_TRUE(UnzipAll(InTest("notify.zip"), InTest("back/"), entries, nullptr, nullptr, nullptr, unzipped));
    EXPECT_EQ(OrvoTest::ReadFile(InTest("back/Notify.so")), OrvoTest::ReadFile(InTest("lib/Notify.so")));
    EXPECT_EQ(fs::status(InTest("back/Notify.so")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    const auto resources = Platform::ReadResources(setup);
    EXPECT_EQ(std::count_if(resources.begin(), resources.end(), [](const auto& r) { return r.Name == "NotifyLib"; }), 1);
    // Adding other resources leaves the descriptor resource byte for byte the same.
    EXPECT_EQ(Platform::LoadResource(setup, Platform::RT_RCDATA, "INFOLICENZA"), descriptorBefore);

    // Failures leave the setup as it was.
    const std::string before = OrvoTest::ReadFile(setup);
    struct TCase {
        std::vector<std::string> Args;
        int ExitCode;
        std::string Message;
    };
    // Missing the setup operand or giving an empty name is an argument error (2). A missing
    // resource file, with or without --zip, or a target that is no setup, is an input error (1).
    const std::vector<TCase> cases = {
        {{"--add-resource", "X", InTest("plain.bin")}, 2, "--add-resource needs a resource name, a file and"},
        {{"--add-resource", "X", InTest("missing.bin"), setup}, 1, "resource file not found"},
        {{"--add-resource", "X", InTest("missing.bin"), setup, "--zip"}, 1, "resource file not found"},
        {{"--add-resource", "X", InTest("plain.bin"), InTest("plain.bin")}, 1, "Not a setup executable"},
        {{"--add-resource", "X", InTest("plain.bin"), InTest("no-such-setup")}, 1, "Setup executable not found"},
        {{"--add-resource", "", InTest("plain.bin"), setup}, 2, "resource name"},
        {{"--zip"}, 2, "--add-resource needs"},
    };
    for (const TCase& c : cases) {
        const TRunResult run = RunPack(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Message << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
    // None of the failing runs may have touched the setup file.
    EXPECT_EQ(OrvoTest::ReadFile(setup), before);
}

TEST(PackTool, BuiltSetupCarriesTheNotificationLibraryArchive)
{
    // The name is given in uppercase; the resource was stored as QorbSetupLib.
    OrvoTest::WriteFile(InTest("lib.zip"), Platform::LoadResource(ORVOSTORE_SETUP_EXE, Platform::RT_RCDATA, "QORBSETUPLIB"));
    std::vector<std::string> names;
    ListZipEntries(InTest("lib.zip"), "", names);
    // The archive must hold exactly one entry, named like the built notification library's file.
    EXPECT_EQ(names, std::vector<std::string>{fs::path(ORVOSTORE_NOTIFY_LIB).filename().string()});
    int entries = 0, unzipped = 0;
    ASSERT_TRUE(UnzipAll(InTest("lib.zip"), InTest("lib/"), entries, nullptr, nullptr, nullptr, unzipped));
    EXPECT_EQ(OrvoTest::ReadFile(InTest("lib/") + names.at(0)), OrvoTest::ReadFile(ORVOSTORE_NOTIFY_LIB));
}

// The template carries no debug information (every start copies it and every installation keeps
// a copy); that lies beside it, named by the template's debug link. It was stripped before its
// resource was added, and a setup packed from it reads all its resources.
TEST(PackTool, TemplateIsStrippedWithItsDebugInformationBesideIt)
{
    // Runs readelf -S -W on the file and returns its output and its errors together, or an empty
    // string if popen fails; single quotes keep a path with blanks whole.
    const auto sections = [](const std::string& AFile) {
        std::string out;
        if (FILE* pipe = ::popen(("readelf -S -W '" + AFile + "' 2>&1").c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    };
    const std::string setup = sections(ORVOSTORE_SETUP_EXE);
    // Asserted first: if readelf failed, its output lacks .text, and the checks for absent
    // sections below would otherwise pass on empty text.
    ASSERT_NE(setup.find(".text"), std::string::npos) << setup;
    EXPECT_EQ(setup.find(".debug_info"), std::string::npos);
    EXPECT_EQ(setup.find(".symtab"), std::string::npos);
    EXPECT_NE(setup.find(".gnu_debuglink"), std::string::npos);
    // The debug file is expected at the template's path plus ".debug".
    const std::string debugFile = std::string(ORVOSTORE_SETUP_EXE) + ".debug";
    ASSERT_TRUE(fs::exists(debugFile));
    const std::string debug = sections(debugFile);
    // The sections prove the split; sizes do not (line tables only, as in the sanitizer build,
    // make the debug file smaller than the instrumented code).
    EXPECT_NE(debug.find(".debug_info"), std::string::npos) << debug;

    // Packing from the stripped template must still give readable descriptor and library
    // resources.
    const std::string output = PackSample("stripped-setup");
    TAcInfoLicenza info;
    info.LoadFromResFile(output);
    EXPECT_EQ(info.FDataJson, OrvoTest::CalcSetupJson());
    const std::string library = Platform::LoadResource(output, Platform::RT_RCDATA, "QorbSetupLib");
    EXPECT_FALSE(library.empty());
    EXPECT_EQ(library, Platform::LoadResource(ORVOSTORE_SETUP_EXE, Platform::RT_RCDATA, "QorbSetupLib"));
}

TEST(PackTool, ScramblePrintsTheDescriptorFormOfACredential)
{
    const TRunResult fromArgument = RunPack({"--scramble", "Rd#2026!pass"});
    ASSERT_EQ(fromArgument.ExitCode, 0);
    // The printed form is exactly ScrambleCredential of the argument plus a newline, and
    // unscrambling it without the newline gives the argument back.
    EXPECT_EQ(fromArgument.Out, ScrambleCredential("Rd#2026!pass") + "\n");
    EXPECT_EQ(UnscrambleCredential(fromArgument.Out.substr(0, fromArgument.Out.size() - 1)), "Rd#2026!pass");
    // The sample descriptor was written with the same tables.
    EXPECT_EQ(fromArgument.Out, "_#jP*Prp5Foo\n");

    // The argument "-" makes the tool read the credential from standard input, here given with a
    // CR LF line ending.
    const TRunResult fromInput = RunPack({"--scramble", "-"}, "calc-reader\r\n");
    ASSERT_EQ(fromInput.ExitCode, 0);
    EXPECT_EQ(fromInput.Out, "wFIw+sJF#Js\n");

    // Help goes to standard output with exit code 0.
    const TRunResult help = RunPack({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("[--template <setup executable>] [--system-libraries] --descriptor <json file>"),
              std::string::npos);
}

TEST(PackTool, DescribeWritesThePackageDescriptionOfTheDataFiles)
{
    const std::string setup = PackSample();
    std::unique_ptr<TAppSetupList> list;
    std::string message;
    ASSERT_TRUE(TRESTConnect::LoadRestFromDataJson(OrvoTest::CalcSetupJson(), list, message)) << message;
    // The data file names the package expects come from the parsed setup list.
    const std::vector<std::string> names = PackageDataFileNames(*list);
    ASSERT_FALSE(names.empty());
    const std::string data = InTest("DataFiles/");
    // File i gets i*100 extra bytes, so every file has a different size. For example, file 2 is
    // "data of <name>" plus 200 x's, and a size taken from the wrong file would show.
    for (std::size_t i = 0; i < names.size(); ++i)
        OrvoTest::WriteFile(data + names[i], "data of " + names[i] + std::string(i * 100, 'x'));

    // --server-path becomes the prefix of each file's Path; --update-by-data sets
    // UpdateByDataFiles.
    const TRunResult run = RunPack({"--describe", setup, data, "--server-path", "/web/", "--update-by-data", "--out",
                                    InTest("release.info")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Standard error names the package description path derived from the list.
    EXPECT_NE(run.Err.find(PackageDescriptionPath(*list)), std::string::npos) << run.Err;
    // What the setup program reads back.
    TFilesDispatcher description;
    ASSERT_TRUE(description.Load(InTest("release.info")));
    // The description's name is the master's Nome, an underscore and its release id.
    EXPECT_TRUE(description.IsEqualNome(list->GetMaster().Nome + "_" + std::to_string(list->GetMaster().Id_RilascioOrvoStore)));
    // InstallByDataFiles is set though no option asked for it; only UpdateByDataFiles comes from
    // --update-by-data.
    EXPECT_TRUE(description.Options().InstallByDataFiles);
    EXPECT_TRUE(description.Options().UpdateByDataFiles);
    ASSERT_EQ(description.DataFiles().Count(), static_cast<int>(names.size()));
    for (const std::string& name : names) {
        const TDispFile* file = description.FindDataFile(name);
        ASSERT_NE(file, nullptr) << name;
        // Each entry carries the real size and SHA-256 of its data file.
        EXPECT_EQ(file->BytesSize, static_cast<std::int64_t>(fs::file_size(data + name)));
        EXPECT_EQ(file->HashSha256, Sha256OfFile(data + name));
        EXPECT_EQ(file->Path, "/web/" + name);
    }

    // A missing data file and a server path that is no plain path fail without output.
    fs::remove(data + names.back());
    const TRunResult missing = RunPack({"--describe", setup, data, "--out", InTest("other.info")});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Err.find("Data file missing: " + data + names.back()), std::string::npos) << missing.Err;
    EXPECT_FALSE(fs::exists(InTest("other.info")));
    // A blank in the server path is an argument error, and nothing is printed on standard output.
    const TRunResult blank = RunPack({"--describe", setup, data, "--server-path", "/a b"});
    EXPECT_EQ(blank.ExitCode, 2);
    EXPECT_TRUE(blank.Out.empty());
}

TEST(AcResourceStream, SaveInPlaceKeepsOtherResourcesAndReportsMissingFiles)
{
    const std::string setup = InTest("setup");
    Platform::TResourceEntry library;
    library.Name = "QorbSetupLib";
    library.Bytes = std::string("PK\x03\x04 zip bytes", 15);
    // Builds a setup copy whose only resource is the library, so the descriptor saves below must
    // add one entry and then replace it.
    Platform::WriteResourcesCopy(ORVOSTORE_SETUP_EXE, setup, {library});

    TAcInfoLicenza info;
    // UTF-8 text, kept as bytes.
    info.FDataJson = "{\"Città\":\"è\"}";
    info.SaveResFile(setup);
    info.FDataJson = "{}";
    info.SaveResFile(setup);   // replaces, does not add
    const auto entries = Platform::ReadResources(setup);
    // Two entries: the library and a single descriptor, proving the second save replaced the
    // first.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Platform::LoadResource(setup, Platform::RT_RCDATA, "QorbSetupLib"), library.Bytes);
    TAcInfoLicenza back;
    back.LoadFromResFile(setup);
    EXPECT_EQ(back.FDataJson, "{}");

    // Saving into a missing file raises EAcException with this message and creates no file.
    try {
        info.SaveResFile(InTest("missing-setup"));
        ADD_FAILURE() << "no error";
    } catch (const EAcException& e) {
        EXPECT_STREQ(e.what(), "PE File not found");
    }
    EXPECT_FALSE(fs::exists(InTest("missing-setup")));
    // The template without a descriptor cannot give one.
    EXPECT_THROW(back.LoadFromResFile(ORVOSTORE_SETUP_EXE), Platform::EResourceError);
}

TEST(AcResourceStream, DescriptorStreamLayout)
{
    TAcInfoLicenza info;
    // Two characters but four UTF-8 bytes, so the count written is 4: bytes, not characters.
    info.FDataJson = "àè";
    TMemoryStream stream;
    info.SaveToStream(stream);
    // Layout: a 4-byte little-endian byte count, then the text bytes unchanged.
    EXPECT_EQ(stream.ToString(), std::string("\x04\x00\x00\x00\xC3\xA0\xC3\xA8", 8));
    // SaveToFile writes exactly the stream form.
    ASSERT_TRUE(info.SaveToFile(InTest("info.bin")));
    EXPECT_EQ(OrvoTest::ReadFile(InTest("info.bin")), stream.ToString());

    // A count of 0 gives the empty text.
    TMemoryStream empty(std::vector<std::uint8_t>{0, 0, 0, 0});
    info.LoadFromStream(empty);
    EXPECT_EQ(info.FDataJson, "");
    // Fewer bytes than the count announces: a clear error, never bytes from outside.
    TMemoryStream shortStream(std::vector<std::uint8_t>{10, 0, 0, 0, '{', '}'});
    EXPECT_THROW(info.LoadFromStream(shortStream), EStreamError);
}
