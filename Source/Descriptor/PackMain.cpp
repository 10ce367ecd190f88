// Entry point of the maker's packing tool: puts a setup descriptor into a copy of the setup
// executable, adds, lists and extracts the resources of a setup executable, and scrambles
// credentials for the descriptor. Single-threaded.
#include "Descriptor/AcResourceStream.h"
#include "Descriptor/CredentialCipher.h"
#include "Descriptor/DescriptorChecks.h"
#include "Descriptor/DescriptorJson.h"
#include "Descriptor/FilesDispatcherData.h"
#include "Descriptor/MakerSignature.h"
#include "Descriptor/PackageDescriptionWriter.h"
#include "Descriptor/ReleaseManifest.h"
#include "Descriptor/SetupServiceClient.h"
#include "Descriptor/SignedServiceAnswer.h"
#include "Platform/AtomicFile.h"
#include "Platform/ResourceBundle.h"
#include "Platform/SystemPaths.h"
#include "Transfer/Sha256.h"
#include "Transfer/SvnEngine.h"
#include "Base/Exceptions.h"
#include "Base/TextUtils.h"
#include "Utils/ZipHelpers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

// main returns kExitFailure for any exception other than EUsage and kExitUsage for EUsage, so a
// wrong command line and a failed run end with different codes.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Printed unchanged by --help; the options it lists are accepted only through kPackSwitches and
// checked in RunCommand, so a change to either belongs here too.
const char* const kUsage =
    "Usage:\n"
    "  orvostore-pack [--template <setup executable>] [--system-libraries] --descriptor <json file>\n"
    "                 --output <new setup executable> [--public-key <key>.pub]...\n"
    "      Writes a copy of the setup executable that carries the descriptor (resource INFOLICENZA).\n"
    "      Each --public-key (at most two: the current key and the next one) is carried as well\n"
    "      (resource MAKERKEYS): such a setup then installs only what that key signed.\n"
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
    "                 [--no-install-by-data] [--out <file> [--sign <key>]]\n"
    "      Writes the package description of the setup's release (for a web package) from the data files\n"
    "      of every application in <data folder> (the DataFiles folder of an offline package): name,\n"
    "      size, SHA-256 and path on the download server (--server-path, default /OrvoStore/Data, + the\n"
    "      name). Installs take the data files unless --no-install-by-data; updates only with\n"
    "      --update-by-data. Prints where the description is to be published. With --sign the\n"
    "      description is signed with the maker's private key into <file>.sig, to be published\n"
    "      beside it (an offline package: --out <package>/DataFiles/Package.info).\n"
    "  orvostore-pack --sign-release <url>@<revision> --release <number> --valid-until <YYYY-MM-DDTHH:MM:SSZ>\n"
    "                 --sign <key> --out <file> [--downgrade] [--svn-user <name> --svn-password <password>|-]\n"
    "      Writes the signed release manifest of an application's Subversion content: the revision,\n"
    "      the release number, the end of its validity (UTC) and the SHA-256 of every file at that\n"
    "      revision, and its signature <file>.sig. Publish both at <download base>/OrvoStore/Manifest/\n"
    "      <program>_<family key>_<release>.manifest (the data file's name with .manifest).\n"
    "      With --downgrade the release may replace a newer one installed (a dependency taken back).\n"
    "  orvostore-pack --sign-answer <json file> --sign <key> [--out <file>]\n"
    "      Signs a setup-service answer that names a release (member \"Firma\" over the canonical\n"
    "      JSON). Its \"Response\" must hold \"ValidoFino\" (\"YYYY-MM-DDTHH:MM:SSZ\", UTC) and, for a\n"
    "      release older than the installed one, \"Downgrade\": \"1\".\n"
    "  orvostore-pack --new-key <file>\n"
    "      Makes a new Ed25519 key pair: the private key to <file> (mode 0600, keep it secret), the\n"
    "      public key to <file>.pub (for --public-key).\n"
    "  orvostore-pack --verify <setup executable or offline package folder>\n"
    "      Says which keys a setup carries; for a package folder, also checks the signature of its\n"
    "      DataFiles/Package.info against the keys of its Setup.exe and every data file against it.\n"
    "      Exit code 0 when everything holds, 1 otherwise.\n"
    "  orvostore-pack --help | --version\n";

// A usage mistake: the message, then a hint to --help; exit code 2.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The existence and regular-file checks come first so the message says which of the two failed
// rather than a generic read error; AWhat names the file's role in every message. Binary mode
// keeps the bytes exact, which the hashes and signatures taken over them need.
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
    // An existing file keeps its permissions across the replacement; a new one gets the platform's
    // default mode.
    Platform::ReplaceFileAtomically(AFileName, ABytes,
                                    Platform::ExistingFileMode(AFileName, Platform::DefaultFileMode()));
}

// Writes a new file with exactly AMode, refusing to replace one that exists (a key is never
// overwritten by mistake).
void WriteNewFile(const std::string& AFileName, const std::string& ABytes, mode_t AMode)
{
    // O_EXCL makes the create fail when the name exists in any form, a dangling symlink included,
    // so this never writes over an existing file.
    const int fd = ::open(AFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, AMode);
    if (fd < 0)
        throw EAcException("Cannot create " + AFileName + ": " + std::generic_category().message(errno));
    // The explicit fchmod sets exactly AMode, since the mode given to open is reduced by the
    // process umask.
    bool ok = ::fchmod(fd, AMode) == 0;
    // write may store fewer bytes than asked, so the loop resumes at the offset reached; it
    // retries on EINTR and stops on any other error or on a write of zero bytes.
    for (std::size_t done = 0; ok && done < ABytes.size();) {
        const ssize_t n = ::write(fd, ABytes.data() + done, ABytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // ok is written last in each expression so fsync and close both run even after a write error,
    // and the descriptor is always closed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // A file that was not fully written and synced is removed, so no partial key is left under the
    // name.
    if (!ok) {
        ::unlink(AFileName.c_str());
        throw EAcException("Cannot write " + AFileName);
    }
}

// Both names are checked before a key is generated, so neither file is written when either exists;
// symlink_status counts a dangling link as existing too.
int NewKey(const std::string& AFile)
{
    std::error_code ec;
    for (const std::string& file : {AFile, AFile + ".pub"})
        if (fs::exists(fs::symlink_status(file, ec)))
            throw EAcException(file + " exists already: a key is never overwritten");
    const TEd25519Key key = TEd25519Key::Generate();
    // Mode 0600 leaves the private key readable by its owner only; the public key line is written
    // with 0644 so others can read it.
    WriteNewFile(AFile, key.PrivatePem(), 0600);
    WriteNewFile(AFile + ".pub", PublicKeyLine(key), 0644);
    std::cout << "Wrote the private key " << AFile << " (keep it secret) and the public key " << AFile
              << ".pub, key id " << KeyIdOf(key) << '\n';
    return 0;
}

// Any failure, reading the file or decoding the PEM, is raised again with the key's path, so the
// message says which key was refused for signing.
TEd25519Key ReadPrivateKey(const std::string& AFile)
{
    try {
        return TEd25519Key::FromPrivatePem(ReadWholeFile(AFile, "private key"));
    } catch (const std::exception& e) {
        throw EAcException("The key " + AFile + " cannot be used for signing: " + e.what());
    }
}

// The keys of the --public-key files, in order, each file one key line.
TMakerKeys ReadPublicKeys(const std::vector<std::string>& AFiles)
{
    // The count is checked before any file is read, so too many --public-key options is a usage
    // error with exit code 2.
    if (AFiles.size() > MaxMakerKeys)
        throw EUsage("A setup carries at most " + std::to_string(MaxMakerKeys) + " public keys");
    std::string text;
    for (const std::string& file : AFiles) {
        TMakerKeys one;
        try {
            one = TMakerKeys::Parse(ReadWholeFile(file, "public key"));
        } catch (const std::exception& e) {
            throw EAcException("The public key " + file + " cannot be read: " + e.what());
        }
        // Each file must hold exactly one key: a file with only blank or comment lines parses to
        // zero keys and is refused here.
        if (one.Entries().size() != 1)
            throw EAcException("The public key " + file + " must hold exactly one key");
        text += one.Text();
    }
    // Parsing the joined text again applies the duplicate rule across files: the same key given in
    // two files becomes one entry, and the MaxMakerKeys limit holds for the whole list.
    return TMakerKeys::Parse(text);
}

bool StartsWithElfMagic(const std::string& AFileName)
{
    std::ifstream in(AFileName, std::ios::binary);
    char magic[4] = {};
    // A file shorter than four bytes fails the read and counts as not an ELF program.
    return in.read(magic, sizeof magic) && std::string(magic, 4) == "\x7F" "ELF";
}

std::string TypeName(std::uint32_t AType)
{
    return AType == Platform::RT_RCDATA ? std::string("RCDATA") : std::to_string(AType);
}

constexpr const char* kPortableTemplate = "orvostore-setup-portable";
constexpr const char* kSystemLibrariesTemplate = "orvostore-setup";
constexpr const char* kRunTimeResource = "RunTimeId";

// A template that carries its run-time is recognised by an RCDATA resource named exactly
// RunTimeId; the type must be RCDATA and the name must match in case.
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
    // A template given with --template is used as it is; the only refusal is one that carries its
    // run-time while --system-libraries asks for the other kind.
    if (!ATemplate.empty()) {
        if (ASystemLibraries && CarriesRunTime(ATemplate))
            throw EUsage(ATemplate + " carries its run-time; --system-libraries needs a template that uses the "
                                     "system's libraries (" + kSystemLibrariesTemplate + ")");
        return ATemplate;
    }
    // Without --template the tool looks in the folder of its own executable, not the current
    // folder, for the template matching --system-libraries.
    const fs::path beside = fs::path(Platform::ExecutablePath()).parent_path() /
                            (ASystemLibraries ? kSystemLibrariesTemplate : kPortableTemplate);
    std::error_code ec;
    if (!fs::is_regular_file(beside, ec))
        throw EUsage("No template beside this tool (" + beside.string() + "): pass --template");
    return beside.string();
}

int Pack(const std::string& ATemplate, const std::string& ADescriptor, const std::string& AOutput,
         const std::vector<std::string>& APublicKeys)
{
    // The public keys are read first, so an unusable key file stops the run before the descriptor
    // is read or anything is written.
    const TMakerKeys keys = ReadPublicKeys(APublicKeys);
    std::string text = ReadWholeFile(ADescriptor, "descriptor file");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);   // the resource holds UTF-8 without byte-order mark

    std::unique_ptr<TAppSetupList> setups;
    std::string error;
    // JSON syntax is checked on its own first, so a syntax error is reported with the parser's
    // message rather than as an invalid setup descriptor.
    if (const std::string parserMessage = JsonParserMessage(text); !parserMessage.empty())
        throw EAcException("The descriptor file " + ADescriptor + " is not valid JSON:\n" + parserMessage);
    if (!TRESTConnect::LoadRestFromDataJson(text, setups, error))
        throw EAcException("The descriptor file " + ADescriptor + " is not a valid setup descriptor:\n" + error);
    // A descriptor that loads but lists no setup is refused, since the packed setup would have
    // nothing to install.
    if (setups->Empty())
        throw EAcException("The descriptor file " + ADescriptor +
                           " holds no setup (\"Response\".\"GetInfoSetup\" needs \"InfoSetup\" or \"InfoSetupList\")");
    try {
        // The value checks raise their own message, which is wrapped so the error names the
        // descriptor file.
        CheckAppSetupListValues(*setups);
    } catch (const std::exception& e) {
        throw EAcException("The descriptor file " + ADescriptor + " is not a valid setup descriptor:\n" + e.what());
    }

    // Every check on the template and the output runs before anything is written, so a refused run
    // creates no output file.
    std::error_code ec;
    if (!fs::is_regular_file(ATemplate, ec))
        throw EAcException("Setup executable not found: " + ATemplate);
    if (!StartsWithElfMagic(ATemplate))
        throw EAcException("Not a setup executable (no ELF program): " + ATemplate);
    if (fs::is_directory(AOutput, ec))
        throw EAcException("The output is a folder, not a file: " + AOutput);
    // A bare file name has no parent path; its folder is then the current one.
    const fs::path outputFolder = fs::path(AOutput).has_parent_path() ? fs::path(AOutput).parent_path() : fs::path(".");
    if (!fs::is_directory(outputFolder, ec))
        throw EAcException("The folder of the output does not exist: " + outputFolder.string());

    TAcInfoLicenza info;
    info.FDataJson = text;
    // The descriptor resource goes into the output copy first; the key resource is then added to
    // that output in place, source and destination both being AOutput.
    info.SaveResFileCopy(ATemplate, AOutput);
    // With no --public-key no MAKERKEYS resource is written, and the setup carries no key to check
    // signatures with.
    if (!keys.Empty()) {
        Platform::TResourceEntry entry;
        entry.Type = Platform::RT_RCDATA;
        entry.Name = MakerKeysResName;
        entry.Bytes = keys.Text();
        Platform::WriteResourcesCopy(AOutput, AOutput, {entry});
    }

    const TAppSetup& master = setups->GetMaster();
    // The summary names the master setup; its dependency count is shown as 0 when LsDip is null.
    std::cout << "Wrote " << AOutput << ": " << setups->Count() << (setups->Count() == 1 ? " setup" : " setups")
              << ", master \"" << master.AppName() << "\" " << master.VersioneStr << " (" << master.LngExt
              << "), " << (master.LsDip ? master.LsDip->size() : 0) << " dependencies, descriptor "
              << text.size() << " bytes\n";
    if (!keys.Empty())
        std::cout << "The setup installs only what is signed by the key" << (keys.Entries().size() == 1 ? " " : "s ")
                  << keys.Ids() << '\n';
    return 0;
}

int List(const std::string& AFile)
{
    std::error_code ec;
    if (!fs::is_regular_file(AFile, ec))
        throw EAcException("File not found: " + AFile);
    const auto entries = Platform::ReadResources(AFile);
    // A file without resources is not an error: the message goes to standard output and the exit
    // code is 0.
    if (entries.empty()) {
        std::cout << AFile << " carries no resources\n";
        return 0;
    }
    std::cout << "TYPE     NAME                             LANG  SIZE\n";
    for (const auto& entry : entries) {
        std::string type = TypeName(entry.Type), name = entry.Name;
        // Types shorter than 8 and names shorter than 32 characters are padded to line up under
        // the header; longer ones are printed whole and push the rest of that row to the right.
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
        // Names are compared ignoring ASCII case, the type is not compared, and the first match in
        // the order ReadResources returns is taken.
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
    // Copied so that with --json the descriptor text can replace the raw bytes.
    std::string bytes = found->Bytes;
    if (AAsJson) {
        // With --json the resource bytes are read back as a descriptor stream and only its JSON
        // text is kept for the output.
        TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        TAcInfoLicenza info;
        info.LoadFromStream(stream);
        bytes = info.FDataJson;
    }
    if (AOut.empty()) {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        // The exit code tells whether standard output took every byte: a write that fails, such as
        // to a closed pipe, gives 1.
        return std::cout ? 0 : kExitFailure;
    }
    // An --out file is replaced through a temporary, so a failed write leaves any earlier file of
    // that name whole.
    WriteFileAtomically(AOut, bytes);
    return 0;
}

// A private temporary folder, removed with everything in it when the object goes.
class TTempFolder {
public:
    // TMPDIR is used when set and not empty, /tmp otherwise; mkdtemp fills in the six X's of the
    // pattern in place and creates the folder readable by its owner only.
    TTempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvostore-pack.XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw EAcException("Cannot create a temporary folder: " + std::generic_category().message(errno));
        FPath = pattern;
    }
    // Errors while removing are ignored, so the destructor never throws, also while an exception
    // is already leaving the scope.
    ~TTempFolder()
    {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    // Not copyable: each copy would remove the same folder on destruction.
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// A ZIP archive (deflate) holding `AFile` at its root under its own name, with its permissions.
std::string ZipOneFile(const std::string& AFile)
{
    // Made absolute so its parent folder is known even for a bare file name; that folder with a
    // trailing slash is the root passed to ZipFiles.
    const fs::path file = fs::absolute(AFile);
    TTempFolder temp;
    const std::string archive = temp.Path() + "/resource.zip";
    std::string error;
    // Only the first exception reported is kept for the error message; later ones are dropped.
    const TACstCancelEvent onCancel = [&](bool&, TOpCancel&, const std::exception* AE) {
        if (AE && error.empty())
            error = AE->what();
    };
    int count = 0;
    // Success alone is not enough: the count must come back as exactly one file packed.
    if (!ZipFiles(archive, {file.string()}, file.parent_path().string() + "/", nullptr, nullptr, onCancel, count) ||
        count != 1)
        throw EAcException("Cannot pack " + AFile + " into a ZIP archive" + (error.empty() ? "" : ": " + error));
    // The archive is read back while the temporary folder still exists; leaving the function
    // removes the folder and the archive with it.
    return ReadWholeFile(archive, "ZIP archive");
}

int AddResource(const std::string& AName, const std::string& AFile, const std::string& ASetup, bool AZip)
{
    // Checked before any file is touched, so a bad name is a usage error with exit code 2.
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
        // Only --zip checks the resource file here; without it ReadWholeFile reports a missing or
        // non-regular file itself.
        if (!fs::is_regular_file(AFile, ec))
            throw EAcException("resource file not found: " + AFile);
        entry.Bytes = ZipOneFile(AFile);
    } else {
        entry.Bytes = ReadWholeFile(AFile, "resource file");
    }
    // Source and destination are the same file: the setup is changed in place, and a resource of
    // that name is replaced.
    Platform::WriteResourcesCopy(ASetup, ASetup, {entry});
    std::cout << "Added resource " << AName << " (" << entry.Bytes.size() << " bytes) to " << ASetup << '\n';
    return 0;
}

int Scramble(const std::string& AText)
{
    std::string text = AText;
    // With "-" only the first line is read and a trailing carriage return is dropped, so a line
    // with CRLF ending scrambles like the bare text.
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
    // A failed load, a null list and an empty list all raise, with the loader's message when it
    // gave one.
    if (!TRESTConnect::LoadRestFromDataJson(info.FDataJson, setups, error) || !setups || setups->Empty())
        throw EAcException("The descriptor of " + ASetup + " cannot be read:\n" + error);
    return setups;
}

struct TDescribeOptions {
    std::string Setup, DataFolder, ServerPath = "/OrvoStore/Data", Out, SignKey;
    bool InstallByData = true, UpdateByData = false;
};


int Describe(const TDescribeOptions& AOptions)
{
    const auto setups = ReadCarriedDescriptor(AOptions.Setup);
    // The prefix is normalised to one leading slash and no trailing one: "OrvoStore/Data/" becomes
    // "/OrvoStore/Data", and both "" and "/" become "/".
    std::string prefix = AOptions.ServerPath;
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    if (prefix.empty() || prefix.front() != '/')
        prefix = "/" + prefix;
    // Blanks, control characters, backslashes and DEL are refused; bytes from 0x80 up pass, as c
    // is unsigned.
    for (const unsigned char c : prefix)
        if (c <= ' ' || c == '\\' || c == 0x7F)
            throw EUsage("--server-path must be a plain path on the download server");
    TPackageDescription description;
    description.Nome = PackageDescriptionNome(*setups);
    description.InstallByData = AOptions.InstallByData;
    description.UpdateByData = AOptions.UpdateByData;
    const fs::path folder(AOptions.DataFolder);
    // Every data file the descriptor names must lie in the folder; size and SHA-256 are taken from
    // the file on disk, and the server path is the prefix plus the name.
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
    if (AOptions.Out.empty()) {
        std::cout << xml;
    } else if (!AOptions.SignKey.empty()) {
        const std::string signature = SignatureFileText(ReadPrivateKey(AOptions.SignKey), xml);
        WriteFileAtomically(AOptions.Out, xml);
        WriteFileAtomically(AOptions.Out + SignatureFileSuffix, signature);
        std::cerr << "Signed " << AOptions.Out << " into " << AOptions.Out << SignatureFileSuffix << '\n';
    } else {
        WriteFileAtomically(AOptions.Out, xml);
    }
    // The publishing hint goes to standard error so that without --out standard output holds only
    // the XML.
    std::cerr << "Publish the description at <download base>" << PackageDescriptionPath(*setups)
              << " and each data file at <download base>" << prefix << "/<name>\n";
    return 0;
}

struct TSignReleaseOptions {
    std::string UrlAtRevision, Release, ValidUntil, SvnUser, SvnPassword, Out;
    bool Downgrade = false;
};

// Checks out <url>@<rev> into a private folder and writes the signed manifest of its files.
int SignRelease(const TSignReleaseOptions& AOptions, const std::string& AKey)
{
    // The last '@' splits URL and revision, so an '@' earlier in the URL stays in the URL; with no
    // '@' both parts are empty and the check below refuses the value.
    const auto at = AOptions.UrlAtRevision.rfind('@');
    TReleaseManifest manifest;
    manifest.Url = AOptions.UrlAtRevision.substr(0, at == std::string::npos ? 0 : at);
    const std::string revision = at == std::string::npos ? std::string() : AOptions.UrlAtRevision.substr(at + 1);
    // The tests run in this order so stoll only sees 1 to 10 digits and cannot throw; for example
    // "@0" fails the lower bound and "@2147483648" the upper one.
    if (manifest.Url.empty() || revision.empty() ||
        revision.find_first_not_of("0123456789") != std::string::npos || revision.size() > 10 ||
        std::stoll(revision) < 1 || std::stoll(revision) > 2147483647)
        throw EUsage("--sign-release needs <url>@<revision>, the revision a number from 1");
    manifest.Revision = static_cast<int>(std::stoll(revision));
    // At most 18 digits always fit in a signed 64-bit integer, so stoll cannot overflow; empty
    // text, a sign or any other character is refused.
    if (AOptions.Release.empty() || AOptions.Release.find_first_not_of("0123456789") != std::string::npos ||
        AOptions.Release.size() > 18)
        throw EUsage("--sign-release needs --release <release number>");
    manifest.Release = std::stoll(AOptions.Release);
    manifest.ValidUntil = AOptions.ValidUntil;
    manifest.Downgrade = AOptions.Downgrade;
    if (!ParseUtcTime(manifest.ValidUntil, manifest.ValidEnd))
        throw EUsage("--valid-until needs a time YYYY-MM-DDTHH:MM:SSZ (UTC)");
    if (AOptions.Out.empty())
        throw EUsage("--sign-release needs --out <file>");
    // The key is read before the checkout, so an unusable key fails before any network work.
    const TEd25519Key key = ReadPrivateKey(AKey);
    std::string password = AOptions.SvnPassword;
    // With "-" the password is the first line of standard input, which keeps it out of the process
    // list.
    if (password == "-" && !std::getline(std::cin, password))
        throw EAcException("No password on standard input");

    TTempFolder temp;
    const std::string workingCopy = temp.Path() + "/wc/";
    std::string error;
    TSvnEngine engine(temp.Path() + "/svn/", AOptions.SvnUser, password, manifest.Url, workingCopy, TConfigProxy{});
    engine.OnCancel = [&error](bool&, TOpCancel&, const std::exception* AE) {
        if (AE && error.empty())
            error = AE->what();
    };
    // The first exception the engine reports is kept and added to the message when the checkout
    // fails.
    if (!engine.Checkout(manifest.Revision))
        throw EAcException("Cannot check out " + AOptions.UrlAtRevision + (error.empty() ? "" : ": " + error));
    std::error_code ec;
    // An error while listing ends the loop through ec and is raised after it; a .svn folder is
    // skipped together with its contents.
    for (auto it = fs::recursive_directory_iterator(workingCopy, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().filename() == ".svn") {
            it.disable_recursion_pending();
            continue;
        }
        // symlink_status does not follow links, so only regular files are hashed and symlinks are
        // left out; keys are paths relative to the working copy with '/' separators, such as
        // "bin/app".
        if (it->symlink_status(ec).type() == fs::file_type::regular)
            manifest.Files[it->path().lexically_relative(workingCopy).generic_string()] =
                Sha256OfFile(it->path().string());
    }
    if (ec)
        throw EAcException("Cannot list the checkout: " + ec.message());
    const std::string text = WriteReleaseManifest(manifest);
    WriteFileAtomically(AOptions.Out, text);
    // The manifest is written before its signature, and the signature is taken over the exact text
    // written.
    WriteFileAtomically(AOptions.Out + SignatureFileSuffix, SignatureFileText(key, text));
    std::cout << "Wrote " << AOptions.Out << " (" << manifest.Files.size() << " files of revision "
              << manifest.Revision << ", release " << manifest.Release << ", valid until " << manifest.ValidUntil
              << ") and its signature " << AOptions.Out << SignatureFileSuffix << '\n';
    return 0;
}

// Signs a setup-service answer (a JSON document) into its "Firma" member.
int SignAnswer(const std::string& AFile, const std::string& AKey, const std::string& AOut)
{
    const std::string text = SignServiceAnswer(ReadPrivateKey(AKey), ReadWholeFile(AFile, "answer"));
    if (AOut.empty())
        std::cout << text << '\n';
    else
        WriteFileAtomically(AOut, text);
    return 0;
}

const char* SignatureCheckText(TSignatureCheck ACheck)
{
    // The texts --verify prints; every value of TSignatureCheck has a case, and "?" is returned
    // only for a value outside them.
    switch (ACheck) {
    case TSignatureCheck::scValid: return "signed by the maker";
    case TSignatureCheck::scUnsigned: return "NOT SIGNED";
    case TSignatureCheck::scMalformed: return "SIGNATURE UNREADABLE";
    case TSignatureCheck::scUnknownKey: return "SIGNED BY A KEY THE SETUP DOES NOT CARRY";
    case TSignatureCheck::scBadSignature: return "CHANGED AFTER SIGNING";
    }
    return "?";
}

// A missing file reads as empty text: CheckSignatureFile takes that as unsigned and Verify as a
// missing description.
std::string ReadOptionalFile(const fs::path& AFile)
{
    std::error_code ec;
    return fs::is_regular_file(AFile, ec) ? ReadWholeFile(AFile.string(), "file") : std::string();
}

// Checks a setup's keys and, for an offline package folder, its signed description and every
// data file against it. Prints one line per finding; 0 when everything holds.
int Verify(const std::string& ATarget)
{
    std::error_code ec;
    // A folder is taken as an offline package with Setup.exe inside it; anything else as the setup
    // executable itself.
    const bool package = fs::is_directory(ATarget, ec);
    const fs::path setup = package ? fs::path(ATarget) / "Setup.exe" : fs::path(ATarget);
    // The descriptor is read first, as the package's description name and its data file names come
    // from it.
    const auto setups = ReadCarriedDescriptor(setup.string());
    const TMakerKeys keys = TMakerKeys::OfSetup(setup.string());
    if (keys.Empty())
        std::cout << setup.string() << ": carries no key; it installs without verifying anything\n";
    else
        std::cout << setup.string() << ": installs only what is signed by the key"
                  << (keys.Entries().size() == 1 ? " " : "s ") << keys.Ids() << '\n';
    if (!package)
        return 0;

    int failures = 0;
    const fs::path folder = fs::path(ATarget) / "DataFiles";
    const fs::path descriptionFile = folder / OfflinePackageDescriptionName;
    const std::string bytes = ReadOptionalFile(descriptionFile);
    // Empty text covers both a missing description and an empty one; neither can be checked
    // further, so Verify stops with 1.
    if (bytes.empty()) {
        std::cout << descriptionFile.string() << ": MISSING (write it with orvostore-pack --describe ... --out "
                  << descriptionFile.string() << " --sign <key>)\n";
        return 1;
    }
    std::string keyId;
    const TSignatureCheck check =
        CheckSignatureFile(keys, bytes, ReadOptionalFile(descriptionFile.string() + SignatureFileSuffix), keyId);
    // With no key the signature outcome is neither printed nor counted, like a setup that checks
    // nothing; the data files are still compared below.
    if (!keys.Empty()) {
        std::cout << descriptionFile.string() << ": " << SignatureCheckText(check)
                  << (keyId.empty() ? std::string() : " (key " + keyId + ")") << '\n';
        failures += check != TSignatureCheck::scValid;
    }
    TFilesDispatcher description;
    // The description must parse and name this setup's package; otherwise the comparisons below
    // would be made against another package's list.
    if (!description.LoadText(bytes) || !description.IsEqualNome(PackageDescriptionNome(*setups))) {
        std::cout << descriptionFile.string() << ": NOT THE DESCRIPTION OF " << PackageDescriptionNome(*setups)
                  << '\n';
        return 1;
    }
    for (const std::string& name : PackageDataFileNames(*setups)) {
        const TDispFile* listed = description.FindDataFile(name);
        const fs::path file = folder / name;
        std::string verdict = "matches its description";
        // The verdicts are tried in order: not listed, missing on disk, then size before hash, so
        // the hash is computed only when the sizes agree; the listed hash is compared ignoring
        // case and surrounding blanks.
        if (!listed)
            verdict = "NOT IN THE DESCRIPTION";
        else if (!fs::is_regular_file(file, ec))
            verdict = "MISSING";
        else if (static_cast<std::int64_t>(fs::file_size(file, ec)) != listed->BytesSize ||
                 TextLowerCase(Sha256OfFile(file.string())) != TextLowerCase(Trim(listed->HashSha256)))
            verdict = "CHANGED";
        // Every verdict other than a match counts as one failure, and each data file gets a
        // printed line either way.
        failures += verdict != "matches its description";
        std::cout << file.string() << ": " << verdict << '\n';
    }
    std::cout << (failures ? "The package does not hold what the maker signed\n" : "The package is whole\n");
    return failures ? kExitFailure : 0;
}

// The value after an option; EUsage when it is missing.
std::string TakeValue(const std::vector<std::string>& AArgs, std::size_t& AIndex)
{
    // AIndex is moved onto the value, so the caller's loop continues after it.
    if (AIndex + 1 >= AArgs.size())
        throw EUsage("Option " + AArgs[AIndex] + " needs a value");
    return AArgs[++AIndex];
}

// Everything the command line says: the command and the values of its options.
struct TPackCommandLine {
    std::string Command;
    std::string TemplateFile, DescriptorFile, OutputFile, ListFile, ExtractName, ExtractFile, OutFile, ScrambleText,
        ResourceName, ResourceFile, ResourceSetup, NewKeyFile, VerifyTarget, AnswerFile;
    std::vector<std::string> PublicKeys;
    bool AsJson = false, ZipResource = false, SystemLibraries = false;
    TDescribeOptions Describe;
    TSignReleaseOptions Release;

    // An option of command AName: EUsage when another command was given already.
    void SetCommand(const std::string& AName)
    {
        // Repeating options of the same command is allowed; options of two different commands are
        // refused in whichever order they come.
        if (!Command.empty() && Command != AName)
            throw EUsage("Options " + Command + " and " + AName + " cannot be combined");
        Command = AName;
    }
};

// One switch of the command line: the command it belongs to (none for --sign, which several
// take; --out picks its own), and how it reads its values from AArgs after AIndex.
struct TPackSwitch {
    const char* Name;
    const char* Command;
    void (*Take)(TPackCommandLine& ALine, const std::vector<std::string>& AArgs, std::size_t& AIndex);
};

// A switch that needs AValues values, with the message when they are not all there.
void RequireValues(const std::vector<std::string>& AArgs, std::size_t AIndex, std::size_t AValues,
                   const char* AMessage)
{
    if (AIndex + AValues >= AArgs.size())
        throw EUsage(AMessage);
}

using TArgs = const std::vector<std::string>&;

// Searched in order for an exact name; a switch's Command joins it to its command, so for example
// --zip alone selects --add-resource and is then refused by RunCommand's checks for missing
// values.
const TPackSwitch kPackSwitches[] = {
    {"--template", "--template", [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.TemplateFile = TakeValue(A, I); }},
    {"--system-libraries", "--template", [](TPackCommandLine& L, TArgs, std::size_t&) { L.SystemLibraries = true; }},
    {"--descriptor", "--template",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.DescriptorFile = TakeValue(A, I); }},
    {"--output", "--template", [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.OutputFile = TakeValue(A, I); }},
    {"--public-key", "--template",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.PublicKeys.push_back(TakeValue(A, I)); }},
    {"--list", "--list", [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.ListFile = TakeValue(A, I); }},
    {"--extract", "--extract",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) {
         // The name comes before the file, as in the usage line.
         L.ExtractName = TakeValue(A, I);
         L.ExtractFile = TakeValue(A, I);
     }},
    {"--json", "--extract", [](TPackCommandLine& L, TArgs, std::size_t&) { L.AsJson = true; }},
    {"--out", nullptr,
     [](TPackCommandLine& L, TArgs A, std::size_t& I) {
         // The output of the command it follows; on its own, of --extract.
         if (L.Command != "--describe" && L.Command != "--sign-answer" && L.Command != "--sign-release")
             L.SetCommand("--extract");
         L.OutFile = TakeValue(A, I);
     }},
    {"--describe", "--describe",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) {
         // Both values are required at once, so a missing data folder is reported with this
         // message instead of the generic one.
         RequireValues(A, I, 2, "--describe needs a setup executable and a data folder");
         L.Describe.Setup = TakeValue(A, I);
         L.Describe.DataFolder = TakeValue(A, I);
     }},
    {"--server-path", "--describe",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.Describe.ServerPath = TakeValue(A, I); }},
    {"--update-by-data", "--describe", [](TPackCommandLine& L, TArgs, std::size_t&) { L.Describe.UpdateByData = true; }},
    {"--no-install-by-data", "--describe",
     [](TPackCommandLine& L, TArgs, std::size_t&) { L.Describe.InstallByData = false; }},
    {"--sign", nullptr, [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.Describe.SignKey = TakeValue(A, I); }},
    {"--sign-release", "--sign-release",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.Release.UrlAtRevision = TakeValue(A, I); }},
    {"--release", "--sign-release",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.Release.Release = TakeValue(A, I); }},
    {"--valid-until", "--sign-release",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.Release.ValidUntil = TakeValue(A, I); }},
    {"--downgrade", "--sign-release", [](TPackCommandLine& L, TArgs, std::size_t&) { L.Release.Downgrade = true; }},
    {"--svn-user", "--sign-release",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.Release.SvnUser = TakeValue(A, I); }},
    {"--svn-password", "--sign-release",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.Release.SvnPassword = TakeValue(A, I); }},
    {"--sign-answer", "--sign-answer",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.AnswerFile = TakeValue(A, I); }},
    {"--new-key", "--new-key", [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.NewKeyFile = TakeValue(A, I); }},
    {"--verify", "--verify", [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.VerifyTarget = TakeValue(A, I); }},
    {"--add-resource", "--add-resource",
     [](TPackCommandLine& L, TArgs A, std::size_t& I) {
         // All three values are required at once, so a short argument list names what
         // --add-resource needs.
         RequireValues(A, I, 3, "--add-resource needs a resource name, a file and a setup executable");
         L.ResourceName = TakeValue(A, I);
         L.ResourceFile = TakeValue(A, I);
         L.ResourceSetup = TakeValue(A, I);
     }},
    {"--zip", "--add-resource", [](TPackCommandLine& L, TArgs, std::size_t&) { L.ZipResource = true; }},
    {"--scramble", "--scramble", [](TPackCommandLine& L, TArgs A, std::size_t& I) { L.ScrambleText = TakeValue(A, I); }},
};

// Reads the switches in order into ALine. --help and --version are answered where they stand
// (what comes after them is not read): the exit code is then returned.
std::optional<int> ParseCommandLine(const std::vector<std::string>& AArgs, TPackCommandLine& ALine)
{
    // The index is passed by reference to each switch, which advances it past the values it takes.
    for (std::size_t i = 0; i < AArgs.size(); ++i) {
        const std::string& arg = AArgs[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "orvostore-pack " << ORVOSTORE_VERSION << '\n';
            return 0;
        }
        const auto found = std::find_if(std::begin(kPackSwitches), std::end(kPackSwitches),
                                        [&arg](const TPackSwitch& ASwitch) { return arg == ASwitch.Name; });
        if (found == std::end(kPackSwitches))
            throw EUsage("Unknown argument: " + arg);
        // A null Command, as for --sign and --out, leaves the command as it is; --out may still
        // set one inside its own handler.
        if (found->Command)
            ALine.SetCommand(found->Command);
        found->Take(ALine, AArgs, i);
    }
    return std::nullopt;
}

// Runs the command the line names, after the checks that need the whole line.
int RunCommand(TPackCommandLine& L)
{
    // Packing has no switch of its own: all its options carry the command name --template.
    const std::string& command = L.Command;
    if (command == "--template") {
        if (L.DescriptorFile.empty() || L.OutputFile.empty())
            throw EUsage("Packing needs --descriptor and --output");
        return Pack(ChooseTemplate(L.TemplateFile, L.SystemLibraries), L.DescriptorFile, L.OutputFile, L.PublicKeys);
    }
    // --sign is stored in Describe.SignKey for all three signing commands, and is refused here for
    // any other command or when no command was given.
    const std::string& signKey = L.Describe.SignKey;
    if (!signKey.empty() && command != "--describe" && command != "--sign-answer" && command != "--sign-release")
        throw EUsage("--sign goes with --describe, --sign-release or --sign-answer");
    if (command == "--sign-release") {
        if (signKey.empty())
            throw EUsage("--sign-release needs --sign <key>");
        // --out is stored once in OutFile and copied into the options of the command that runs.
        L.Release.Out = L.OutFile;
        return SignRelease(L.Release, signKey);
    }
    if (command == "--sign-answer") {
        if (signKey.empty())
            throw EUsage("--sign-answer needs --sign <key>");
        return SignAnswer(L.AnswerFile, signKey, L.OutFile);
    }
    if (command == "--new-key")
        return NewKey(L.NewKeyFile);
    if (command == "--verify")
        return Verify(L.VerifyTarget);
    if (command == "--list")
        return List(L.ListFile);
    if (command == "--describe") {
        if (L.Describe.Setup.empty())
            throw EUsage("--describe needs a setup executable and a data folder");
        L.Describe.Out = L.OutFile;
        // The signature is written beside the output file, so signing without --out is refused.
        if (!signKey.empty() && L.Describe.Out.empty())
            throw EUsage("--sign needs --out: the signature is written beside the description");
        return Describe(L.Describe);
    }
    if (command == "--extract") {
        if (L.ExtractName.empty())
            throw EUsage("--extract needs a resource name and a file");
        return Extract(L.ExtractName, L.ExtractFile, L.AsJson, L.OutFile);
    }
    if (command == "--add-resource") {
        if (L.ResourceName.empty() && L.ResourceFile.empty())
            throw EUsage("--add-resource needs a resource name, a file and a setup executable");
        return AddResource(L.ResourceName, L.ResourceFile, L.ResourceSetup, L.ZipResource);
    }
    // Any command left is --scramble: every switch names one of the commands above or none, and a
    // line with only --sign was refused above.
    return Scramble(L.ScrambleText);
}

int Run(const std::vector<std::string>& AArgs)
{
    // An empty command line is a usage error, not a request for help.
    if (AArgs.empty())
        throw EUsage("No command given");
    TPackCommandLine line;
    if (const std::optional<int> answered = ParseCommandLine(AArgs, line))
        return *answered;
    return RunCommand(line);
}

} // namespace

int main(int argc, char** argv)
{
    // argv[0], the program's own name, is left out.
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
