// Entry point of the maker's packing tool: puts a setup descriptor into a copy of the setup
// executable, adds, lists and extracts the resources of a setup executable, and scrambles
// credentials for the descriptor. Single-threaded.
#include "Descriptor/AcResourceStream.h"
#include "Descriptor/CredentialCipher.h"
#include "Descriptor/DescriptorChecks.h"
#include "Descriptor/DescriptorJson.h"
#include "Descriptor/PackageDescriptionWriter.h"
#include "Descriptor/SetupServiceClient.h"
#include "Platform/AtomicFile.h"
#include "Platform/ResourceBundle.h"
#include "Platform/SystemPaths.h"
#include "Transfer/Sha256.h"
#include "Base/Exceptions.h"
#include "Utils/ZipHelpers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage:\n"
    "  orvostore-pack [--template <setup executable>] [--system-libraries] --descriptor <json file>\n"
    "                 --output <new setup executable>\n"
    "      Writes a copy of the setup executable that carries the descriptor (resource INFOLICENZA).\n"
    "      The descriptor must be a setup-service document whose \"Response\" holds at least one setup.\n"
    "      The template is by default orvostore-setup-portable beside this tool: a single file that\n"
    "      carries its run-time and starts on any x86-64 Linux desktop. --system-libraries takes\n"
    "      orvostore-setup instead, which needs the libraries of its build installed (for a\n"
    "      distribution package that depends on them).\n"
    "  orvostore-pack --list <file>\n"
    "      Lists the resources of a setup executable (type, name, language, size in bytes).\n"
    "  orvostore-pack --extract <name> <file> [--json] [--out <file>]\n"
    "      Writes the bytes of resource <name> to --out (or standard output); with --json the\n"
    "      descriptor text of an INFOLICENZA resource instead of its raw bytes.\n"
    "  orvostore-pack --add-resource <name> <file> <setup executable> [--zip]\n"
    "      Adds (or replaces) the RCDATA resource <name> of the setup executable, in place, with the\n"
    "      bytes of <file>; with --zip a ZIP archive holding <file> at its root instead.\n"
    "  orvostore-pack --scramble <text>|-\n"
    "      Prints a credential (SvnUser, SvnPwd) in the descriptor's scrambled form; with \"-\" the\n"
    "      text is read from the first line of standard input (keeps it out of the process list).\n"
    "  orvostore-pack --describe <setup executable> <data folder> [--server-path <path>] [--update-by-data]\n"
    "                 [--no-install-by-data] [--out <file>]\n"
    "      Writes the package description of the setup's release (for a web package) from the data files\n"
    "      of every application in <data folder> (the DataFiles folder of an offline package): name,\n"
    "      size, SHA-256 and path on the download server (--server-path, default /OrvoStore/Data, + the\n"
    "      name). Installs take the data files unless --no-install-by-data; updates only with\n"
    "      --update-by-data. Prints where the description is to be published.\n"
    "  orvostore-pack --help | --version\n";

// A usage mistake: the message, then a hint to --help; exit code 2.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string ReadWholeFile(const std::string& AFileName, const char* AWhat)
{
    std::error_code ec;
    if (!fs::exists(AFileName, ec))
        throw EAcException(std::string(AWhat) + " not found: " + AFileName);
    if (!fs::is_regular_file(AFileName, ec))
        throw EAcException(std::string(AWhat) + " is not a regular file: " + AFileName);
    std::ifstream in(AFileName, std::ios::binary);
    if (!in)
        throw EAcException(std::string("Cannot read the ") + AWhat + ": " + AFileName);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw EAcException(std::string("Cannot read the ") + AWhat + ": " + AFileName);
    return text.str();
}

// Writes a file through a temporary beside it and a rename, so a failure leaves no part of it.
void WriteFileAtomically(const std::string& AFileName, const std::string& ABytes)
{
    Platform::ReplaceFileAtomically(AFileName, ABytes,
                                    Platform::ExistingFileMode(AFileName, Platform::DefaultFileMode()));
}

bool StartsWithElfMagic(const std::string& AFileName)
{
    std::ifstream in(AFileName, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, sizeof magic) && std::string(magic, 4) == "\x7F" "ELF";
}

std::string TypeName(std::uint32_t AType)
{
    return AType == Platform::RT_RCDATA ? std::string("RCDATA") : std::to_string(AType);
}

constexpr const char* kPortableTemplate = "orvostore-setup-portable";
constexpr const char* kSystemLibrariesTemplate = "orvostore-setup";
constexpr const char* kRunTimeResource = "RunTimeId";

bool CarriesRunTime(const std::string& ASetup)
{
    for (const Platform::TResourceEntry& entry : Platform::ReadResources(ASetup))
        if (entry.Type == Platform::RT_RCDATA && entry.Name == kRunTimeResource)
            return true;
    return false;
}

// The template given, or the one beside this tool for the kind of setup asked for.
std::string ChooseTemplate(const std::string& ATemplate, bool ASystemLibraries)
{
    if (!ATemplate.empty()) {
        if (ASystemLibraries && CarriesRunTime(ATemplate))
            throw EUsage(ATemplate + " carries its run-time; --system-libraries needs a template that uses the "
                                     "system's libraries (" + kSystemLibrariesTemplate + ")");
        return ATemplate;
    }
    const fs::path beside = fs::path(Platform::ExecutablePath()).parent_path() /
                            (ASystemLibraries ? kSystemLibrariesTemplate : kPortableTemplate);
    std::error_code ec;
    if (!fs::is_regular_file(beside, ec))
        throw EUsage("No template beside this tool (" + beside.string() + "): pass --template");
    return beside.string();
}

int Pack(const std::string& ATemplate, const std::string& ADescriptor, const std::string& AOutput)
{
    std::string text = ReadWholeFile(ADescriptor, "descriptor file");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);   // the resource holds UTF-8 without byte-order mark

    std::unique_ptr<TAppSetupList> setups;
    std::string error;
    if (const std::string parserMessage = JsonParserMessage(text); !parserMessage.empty())
        throw EAcException("The descriptor file " + ADescriptor + " is not valid JSON:\n" + parserMessage);
    if (!TRESTConnect::LoadRestFromDataJson(text, setups, error))
        throw EAcException("The descriptor file " + ADescriptor + " is not a valid setup descriptor:\n" + error);
    if (setups->Empty())
        throw EAcException("The descriptor file " + ADescriptor +
                           " holds no setup (\"Response\".\"GetInfoSetup\" needs \"InfoSetup\" or \"InfoSetupList\")");
    try {
        CheckAppSetupListValues(*setups);
    } catch (const std::exception& e) {
        throw EAcException("The descriptor file " + ADescriptor + " is not a valid setup descriptor:\n" + e.what());
    }

    std::error_code ec;
    if (!fs::is_regular_file(ATemplate, ec))
        throw EAcException("Setup executable not found: " + ATemplate);
    if (!StartsWithElfMagic(ATemplate))
        throw EAcException("Not a setup executable (no ELF program): " + ATemplate);
    if (fs::is_directory(AOutput, ec))
        throw EAcException("The output is a folder, not a file: " + AOutput);
    const fs::path outputFolder = fs::path(AOutput).has_parent_path() ? fs::path(AOutput).parent_path() : fs::path(".");
    if (!fs::is_directory(outputFolder, ec))
        throw EAcException("The folder of the output does not exist: " + outputFolder.string());

    TAcInfoLicenza info;
    info.FDataJson = text;
    info.SaveResFileCopy(ATemplate, AOutput);

    const TAppSetup& master = setups->GetMaster();
    std::cout << "Wrote " << AOutput << ": " << setups->Count() << (setups->Count() == 1 ? " setup" : " setups")
              << ", master \"" << master.AppName() << "\" " << master.VersioneStr << " (" << master.LngExt
              << "), " << (master.LsDip ? master.LsDip->size() : 0) << " dependencies, descriptor "
              << text.size() << " bytes\n";
    return 0;
}

int List(const std::string& AFile)
{
    std::error_code ec;
    if (!fs::is_regular_file(AFile, ec))
        throw EAcException("File not found: " + AFile);
    const auto entries = Platform::ReadResources(AFile);
    if (entries.empty()) {
        std::cout << AFile << " carries no resources\n";
        return 0;
    }
    std::cout << "TYPE     NAME                             LANG  SIZE\n";
    for (const auto& entry : entries) {
        std::string type = TypeName(entry.Type), name = entry.Name;
        type.resize(std::max<std::size_t>(type.size(), 8), ' ');
        name.resize(std::max<std::size_t>(name.size(), 32), ' ');
        std::cout << type << ' ' << name << ' ' << entry.Language << "     " << entry.Bytes.size() << '\n';
    }
    return 0;
}

int Extract(const std::string& AName, const std::string& AFile, bool AAsJson, const std::string& AOut)
{
    std::error_code ec;
    if (!fs::is_regular_file(AFile, ec))
        throw EAcException("File not found: " + AFile);
    const Platform::TResourceEntry* found = nullptr;
    const auto entries = Platform::ReadResources(AFile);
    for (const auto& entry : entries) {
        if (entry.Name.size() == AName.size() &&
            std::equal(entry.Name.begin(), entry.Name.end(), AName.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            found = &entry;
            break;
        }
    }
    if (!found)
        throw EAcException("Resource " + AName + " not found in " + AFile);
    std::string bytes = found->Bytes;
    if (AAsJson) {
        TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        TAcInfoLicenza info;
        info.LoadFromStream(stream);
        bytes = info.FDataJson;
    }
    if (AOut.empty()) {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        return std::cout ? 0 : kExitFailure;
    }
    WriteFileAtomically(AOut, bytes);
    return 0;
}

// A private temporary folder, removed with everything in it when the object goes.
class TTempFolder {
public:
    TTempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvostore-pack.XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw EAcException("Cannot create a temporary folder: " + std::generic_category().message(errno));
        FPath = pattern;
    }
    ~TTempFolder()
    {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// A ZIP archive (deflate) holding `AFile` at its root under its own name, with its permissions.
std::string ZipOneFile(const std::string& AFile)
{
    const fs::path file = fs::absolute(AFile);
    TTempFolder temp;
    const std::string archive = temp.Path() + "/resource.zip";
    std::string error;
    const TACstCancelEvent onCancel = [&](bool&, TOpCancel&, const std::exception* AE) {
        if (AE && error.empty())
            error = AE->what();
    };
    int count = 0;
    if (!ZipFiles(archive, {file.string()}, file.parent_path().string() + "/", nullptr, nullptr, onCancel, count) ||
        count != 1)
        throw EAcException("Cannot pack " + AFile + " into a ZIP archive" + (error.empty() ? "" : ": " + error));
    return ReadWholeFile(archive, "ZIP archive");
}

int AddResource(const std::string& AName, const std::string& AFile, const std::string& ASetup, bool AZip)
{
    if (AName.empty() || AName.size() > Platform::kMaxResourceNameLength)
        throw EUsage("A resource name has 1 to " + std::to_string(Platform::kMaxResourceNameLength) + " bytes");
    std::error_code ec;
    if (!fs::is_regular_file(ASetup, ec))
        throw EAcException("Setup executable not found: " + ASetup);
    if (!StartsWithElfMagic(ASetup))
        throw EAcException("Not a setup executable (no ELF program): " + ASetup);
    Platform::TResourceEntry entry;
    entry.Type = Platform::RT_RCDATA;
    entry.Name = AName;
    if (AZip) {
        if (!fs::is_regular_file(AFile, ec))
            throw EAcException("resource file not found: " + AFile);
        entry.Bytes = ZipOneFile(AFile);
    } else {
        entry.Bytes = ReadWholeFile(AFile, "resource file");
    }
    Platform::WriteResourcesCopy(ASetup, ASetup, {entry});
    std::cout << "Added resource " << AName << " (" << entry.Bytes.size() << " bytes) to " << ASetup << '\n';
    return 0;
}

int Scramble(const std::string& AText)
{
    std::string text = AText;
    if (text == "-") {
        if (!std::getline(std::cin, text))
            throw EAcException("No text on standard input");
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    std::cout << ScrambleCredential(text) << '\n';
    return 0;
}

// The descriptor carried by a setup executable.
std::unique_ptr<TAppSetupList> ReadCarriedDescriptor(const std::string& ASetup)
{
    std::error_code ec;
    if (!fs::is_regular_file(ASetup, ec))
        throw EAcException("Setup executable not found: " + ASetup);
    TAcInfoLicenza info;
    info.LoadFromResFile(ASetup);
    std::unique_ptr<TAppSetupList> setups;
    std::string error;
    if (!TRESTConnect::LoadRestFromDataJson(info.FDataJson, setups, error) || !setups || setups->Empty())
        throw EAcException("The descriptor of " + ASetup + " cannot be read:\n" + error);
    return setups;
}

struct TDescribeOptions {
    std::string Setup, DataFolder, ServerPath = "/OrvoStore/Data", Out;
    bool InstallByData = true, UpdateByData = false;
};

int Describe(const TDescribeOptions& AOptions)
{
    const auto setups = ReadCarriedDescriptor(AOptions.Setup);
    std::string prefix = AOptions.ServerPath;
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    if (prefix.empty() || prefix.front() != '/')
        prefix = "/" + prefix;
    for (const unsigned char c : prefix)
        if (c <= ' ' || c == '\\' || c == 0x7F)
            throw EUsage("--server-path must be a plain path on the download server");
    TPackageDescription description;
    description.Nome = PackageDescriptionNome(*setups);
    description.InstallByData = AOptions.InstallByData;
    description.UpdateByData = AOptions.UpdateByData;
    const fs::path folder(AOptions.DataFolder);
    for (const std::string& name : PackageDataFileNames(*setups)) {
        const fs::path file = folder / name;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            throw EAcException("Data file missing: " + file.string() + " (make the offline package with -CREATEBOOT first)");
        TDescribedDataFile data;
        data.Name = name;
        data.BytesSize = static_cast<std::int64_t>(fs::file_size(file));
        data.HashSha256 = Sha256OfFile(file.string());
        data.Path = prefix + "/" + name;
        description.DataFiles.push_back(data);
    }
    const std::string xml = WritePackageDescriptionXml(description);
    if (AOptions.Out.empty())
        std::cout << xml;
    else
        WriteFileAtomically(AOptions.Out, xml);
    std::cerr << "Publish the description at <download base>" << PackageDescriptionPath(*setups)
              << " and each data file at <download base>" << prefix << "/<name>\n";
    return 0;
}

// The value after an option; EUsage when it is missing.
std::string TakeValue(const std::vector<std::string>& AArgs, std::size_t& AIndex)
{
    if (AIndex + 1 >= AArgs.size())
        throw EUsage("Option " + AArgs[AIndex] + " needs a value");
    return AArgs[++AIndex];
}

int Run(const std::vector<std::string>& AArgs)
{
    if (AArgs.empty())
        throw EUsage("No command given");
    std::string command, templateFile, descriptorFile, outputFile, listFile, extractName, extractFile, outFile,
        scrambleText, resourceName, resourceFile, resourceSetup;
    bool asJson = false, zipResource = false, systemLibraries = false;
    TDescribeOptions describe;
    auto setCommand = [&](const std::string& AName) {
        if (!command.empty() && command != AName)
            throw EUsage("Options " + command + " and " + AName + " cannot be combined");
        command = AName;
    };
    for (std::size_t i = 0; i < AArgs.size(); ++i) {
        const std::string& arg = AArgs[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "orvostore-pack " << ORVOSTORE_VERSION << '\n';
            return 0;
        } else if (arg == "--template") {
            setCommand("--template");
            templateFile = TakeValue(AArgs, i);
        } else if (arg == "--system-libraries") {
            setCommand("--template");
            systemLibraries = true;
        } else if (arg == "--descriptor") {
            setCommand("--template");
            descriptorFile = TakeValue(AArgs, i);
        } else if (arg == "--output") {
            setCommand("--template");
            outputFile = TakeValue(AArgs, i);
        } else if (arg == "--list") {
            setCommand("--list");
            listFile = TakeValue(AArgs, i);
        } else if (arg == "--extract") {
            setCommand("--extract");
            extractName = TakeValue(AArgs, i);
            extractFile = TakeValue(AArgs, i);
        } else if (arg == "--json") {
            setCommand("--extract");
            asJson = true;
        } else if (arg == "--out") {
            if (command != "--describe")
                setCommand("--extract");
            outFile = TakeValue(AArgs, i);
        } else if (arg == "--describe") {
            setCommand("--describe");
            if (i + 2 >= AArgs.size())
                throw EUsage("--describe needs a setup executable and a data folder");
            describe.Setup = TakeValue(AArgs, i);
            describe.DataFolder = TakeValue(AArgs, i);
        } else if (arg == "--server-path") {
            setCommand("--describe");
            describe.ServerPath = TakeValue(AArgs, i);
        } else if (arg == "--update-by-data") {
            setCommand("--describe");
            describe.UpdateByData = true;
        } else if (arg == "--no-install-by-data") {
            setCommand("--describe");
            describe.InstallByData = false;
        } else if (arg == "--add-resource") {
            setCommand("--add-resource");
            if (i + 3 >= AArgs.size())
                throw EUsage("--add-resource needs a resource name, a file and a setup executable");
            resourceName = TakeValue(AArgs, i);
            resourceFile = TakeValue(AArgs, i);
            resourceSetup = TakeValue(AArgs, i);
        } else if (arg == "--zip") {
            setCommand("--add-resource");
            zipResource = true;
        } else if (arg == "--scramble") {
            setCommand("--scramble");
            scrambleText = TakeValue(AArgs, i);
        } else {
            throw EUsage("Unknown argument: " + arg);
        }
    }
    if (command == "--template") {
        if (descriptorFile.empty() || outputFile.empty())
            throw EUsage("Packing needs --descriptor and --output");
        return Pack(ChooseTemplate(templateFile, systemLibraries), descriptorFile, outputFile);
    }
    if (command == "--list")
        return List(listFile);
    if (command == "--describe") {
        if (describe.Setup.empty())
            throw EUsage("--describe needs a setup executable and a data folder");
        describe.Out = outFile;
        return Describe(describe);
    }
    if (command == "--extract") {
        if (extractName.empty())
            throw EUsage("--extract needs a resource name and a file");
        return Extract(extractName, extractFile, asJson, outFile);
    }
    if (command == "--add-resource") {
        if (resourceName.empty() && resourceFile.empty())
            throw EUsage("--add-resource needs a resource name, a file and a setup executable");
        return AddResource(resourceName, resourceFile, resourceSetup, zipResource);
    }
    return Scramble(scrambleText);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return Run(args);
    } catch (const EUsage& e) {
        std::cerr << "orvostore-pack: " << e.what() << "\nTry orvostore-pack --help\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << "orvostore-pack: " << e.what() << '\n';
        return kExitFailure;
    }
}
