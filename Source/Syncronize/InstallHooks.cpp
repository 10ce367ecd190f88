/*
 * Fills an application's placeholders into its hook files and runs those hooks. The table
 * kScriptTags pairs each placeholder with a function that makes its value from a TScriptContext,
 * and ScriptTagValues evaluates the table. For the INI, ReplaceScriptTags puts the values in place
 * of the tags. For scripts, PrepareScriptFile turns the tags into ${Name} references and
 * ScriptEnvironment turns the values into environment entries. RewriteText carries out both file
 * rewrites, decoding to UTF-8 and re-encoding in the file's own encoding. RunScript runs the
 * helper first, then checks trust, copies, prepares and runs the script, and deletes the copy.
 */
#include "Syncronize/InstallHooks.h"

#include "Platform/AtomicFile.h"
#include "Platform/Process.h"
#include "Platform/TrustedPath.h"
#include "Session/WorkingFolders.h"
#include "Base/Exceptions.h"
#include "Utils/ProcessUtils.h"
#include "Utils/SystemQueries.h"
#include "Base/TextEncoding.h"
#include "Base/TextUtils.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Replaces every occurrence of the ASCII placeholder, ignoring the case of ASCII letters.
std::string ReplaceIgnoringCase(const std::string& text, const std::string& tag, const std::string& value)
{
    // An empty tag would match at every position, so the text is returned unchanged.
    if (tag.empty())
        return text;
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Bytes are compared with only a-z folded, so "$appinstalldir$" matches "$AppInstallDir$".
        // The inserted value is not searched again, and scanning resumes after the replaced tag.
        bool match = i + tag.size() <= text.size();
        for (std::size_t k = 0; match && k < tag.size(); ++k)
            match = AsciiUpper(text[i + k]) == AsciiUpper(tag[k]);
        if (match) {
            out += value;
            i += tag.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool IsValidUtf8(const std::string& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // n is the number of continuation bytes the lead byte announces: 0 for 0xxxxxxx, 1 for
        // 110xxxxx, 2 for 1110xxxx and 3 for 11110xxx, while 99 marks any other lead byte as
        // invalid. For "\xC3\xA9" the lead gives n = 1 and 0xA9 >> 6 is 2, so the sequence passes.
        std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
        // A sequence whose continuation bytes would run past the end also fails.
        if (n == 99 || i + n >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2)
                return false;
        i += n + 1;
    }
    return true;
}

std::string Utf8ToUtf16Bytes(const std::string& text, bool bigEndian)
{
    const std::u16string units = Utf8ToUtf16(text);
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        // Each UTF-16 unit is split into two bytes in the requested order: U+00E9 gives E9 00 in
        // little-endian and 00 E9 in big-endian.
        const char lo = static_cast<char>(u & 0xff), hi = static_cast<char>(u >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

std::string ReadWholeFile(const std::string& fileName)
{
    // The file is read in binary mode, so line breaks and byte-order marks reach the caller byte
    // for byte.
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EOSError("Impossibile leggere il file \"" + fileName + "\": " + std::strerror(errno), errno);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteWholeFile(const std::string& fileName, const std::string& bytes)
{
    try {
        // The error is raised again with the file name added, and its code is kept.
        Platform::ReplaceFileAtomically(fileName, bytes, Platform::ExistingFileMode(fileName, Platform::DefaultFileMode()));
    } catch (const EOSError& e) {
        throw EOSError("Impossibile scrivere il file \"" + fileName + "\": " + e.what(), e.ErrorCode());
    }
}

// "$AppInstallDir$" -> "AppInstallDir".
std::string VariableName(const std::string& tag) { return tag.substr(1, tag.size() - 2); }

// Applies `transform` to the UTF-8 text of the file, in place, keeping its encoding (UTF-8 with
// or without byte-order mark, UTF-16 with a mark, else code page 1252). A missing file is left
// alone.
void RewriteText(const std::string& fileName, const std::function<std::string(const std::string&)>& transform)
{
    std::error_code ec;
    // Only a regular file is rewritten; a missing path or any other kind of entry is left as it
    // is.
    if (!fs::is_regular_file(fileName, ec))
        return;
    const std::string bytes = ReadWholeFile(fileName);
    std::string result;
    // The UTF-8 mark is checked first and kept, and the transform sees only the text after it.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        result = "\xEF\xBB\xBF" + transform(bytes.substr(3));
    } else if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        // FE FF means big-endian and FF FE means little-endian. The two mark bytes are copied back
        // unchanged in front of the re-encoded text.
        const bool bigEndian = bytes[0] == '\xFE';
        const std::string text = Utf16BytesToUtf8(std::string_view(bytes).substr(2), bigEndian);
        result = bytes.substr(0, 2) + Utf8ToUtf16Bytes(transform(text), bigEndian);
    } else if (IsValidUtf8(bytes)) {
        result = transform(bytes);
    } else {
        result = Utf8ToCp1252(transform(Cp1252ToUtf8(bytes)));
    }
    // Writing only on change leaves a file without placeholders untouched, including its time.
    if (result != bytes)
        WriteWholeFile(fileName, result);
}

} // namespace

std::string TypeOperationText(TSyncOp AOperation)
{
    switch (AOperation) {
    case TSyncOp::sncopInstall: return "-INSTALL";
    case TSyncOp::sncopRepair: return "-REPAIR";
    case TSyncOp::sncopUpdate: return "-UPDATE";
    case TSyncOp::sncopUninstall: return "-UNISTALL";
    default: return {};
    }
}

namespace {

// Every placeholder and how its value is made, in the order they are replaced.
struct TScriptTag {
    const char* Tag;
    std::string (*Value)(const TScriptContext&);
};

std::string WindowsVersionText()
{
    const auto& names = TAppInfo::WindowsVersionNames();
    const int index = WindowsVersionIndex();
    // An index outside the names' range, a negative one included, gives an empty text.
    return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[index] : "";
}

using C = const TScriptContext&;
// Each tag is replaced across the whole text in table order. So a value holding a tag that comes
// later in the table is replaced again, while a value holding an earlier tag stays as it is.
const TScriptTag kScriptTags[] = {
    {"$AppProgramName$", [](C c) { return c.AppInfo.RegkeyName(); }},
    {"$RegkeyName$", [](C c) { return c.AppInfo.RegkeyName(); }},
    {"$AppVersione$", [](C c) { return c.AppInfo.AC_Versione(); }},
    {"$AppLngExt$", [](C c) { return c.AppInfo.DatiApp.LngExt; }},
    {"$AppInstallRoot$", [](C c) { return ExcludeTrailingPathDelimiter(c.AppInfo.InstallRoot()); }},
    {"$AppInstallDir$", [](C c) { return ExcludeTrailingPathDelimiter(c.AppInfo.InstallDir()); }},
    {"$SetupDir$", [](C c) { return ExcludeTrailingPathDelimiter(c.AppInfo.SetupDir(c.CacheSetupDir)); }},
    {"$TypeOperation$", [](C c) { return TypeOperationText(c.Operation); }},
    {"$AppExeName$", [](C c) { return c.AppInfo.AppExeName(); }},
    {"$OnlyExeName$", [](C c) { return c.AppInfo.DatiApp.OnlyExeName(); }},
    {"$AppDisplayName$", [](C c) { return c.AppInfo.DatiApp.AppName(); }},
    {"$ProjectName$", [](C c) { return c.AppInfo.DatiApp.ProgramName; }},
    {"$WindowsVersion$", [](C) { return WindowsVersionText(); }},
    {"$ServicePack$", [](C) { return std::to_string(ServicePackNumber()); }},
    {"$WinMinVersion$", [](C c) { return c.AppInfo.DatiApp.WinMinVersion; }},
    {"$SPKMinVersion$", [](C c) { return std::to_string(c.AppInfo.DatiApp.SPKMinVersion); }},
    {"$IsWin64bit$", [](C) { return Is64BitWindowsText(); }},
    {"$DirOrvoStoreLog$", [](C) { return GetLogDir(); }},
};

} // namespace

std::vector<std::pair<std::string, std::string>> ScriptTagValues(const TScriptContext& AContext)
{
    std::vector<std::pair<std::string, std::string>> values;
    // Each value is made afresh on every call, from the context and the current system queries.
    for (const TScriptTag& tag : kScriptTags)
        values.emplace_back(tag.Tag, tag.Value(AContext));
    return values;
}

std::string ReplaceScriptTagsInText(const std::string& AText, const TScriptContext& AContext)
{
    std::string text = AText;
    // ScriptTagValues is evaluated once, and each pass rescans the text produced by the passes
    // before it.
    for (const auto& [tag, value] : ScriptTagValues(AContext))
        text = ReplaceIgnoringCase(text, tag, value);
    return text;
}

std::string ReplaceScriptTagsWithReferences(const std::string& AText)
{
    std::string text = AText;
    // No value is needed here: "$AppInstallDir$" becomes "${AppInstallDir}".
    for (const TScriptTag& tag : kScriptTags)
        text = ReplaceIgnoringCase(text, tag.Tag, "${" + VariableName(tag.Tag) + "}");
    return text;
}

std::vector<std::string> ScriptEnvironment(const TScriptContext& AContext)
{
    std::vector<std::string> environment;
    for (const auto& [tag, value] : ScriptTagValues(AContext))
        environment.push_back(VariableName(tag) + "=" + value);
    return environment;
}

void ReplaceScriptTags(const std::string& AFileName, const TScriptContext& AContext)
{
    RewriteText(AFileName, [&](const std::string& AText) { return ReplaceScriptTagsInText(AText, AContext); });
}

void PrepareScriptFile(const std::string& AFileName)
{
    RewriteText(AFileName, [](const std::string& AText) { return ReplaceScriptTagsWithReferences(AText); });
}

// A non-empty reason from UntrustedReason refuses the file, and an empty one lets it run.
void RefuseUntrusted(const std::string& AFile)
{
    // With root's rights nothing runs that another user could have written.
    if (const std::string reason = Platform::UntrustedReason(AFile); !reason.empty())
        throw EAcException("\"" + AFile + "\" non viene eseguito: " + reason);
}

void RunInstallerHelper(const std::string& AFolder, const std::string& ASwitch)
{
    // AFolder must end with a separator, since the helper's name is appended to it directly.
    const std::string helper = AFolder + InstallerHelperExe;
    if (!IsFile(helper))
        return;
    // The trust check comes after the existence check, so a missing helper is skipped silently
    // while an untrusted one raises.
    RefuseUntrusted(helper);
    std::vector<std::string> argv{helper};
    if (!ASwitch.empty())
        argv.push_back(ASwitch);
    Platform::TSpawnOptions options;
    options.WorkingFolder = AFolder;
    options.TiedToThisProcess = true; // a hook never outlives the setup
    Platform::Spawn(argv, options);
    // After Spawn returns, the code pauses 200 ms, then ends every process still running from the
    // helper's path, and waits 2 s more before returning.
    Sleep(200);
    KillProcessesByPath(helper);
    Sleep(2000);
}

void RunScriptFile(const std::string& AScriptFile, const std::string& AWorkFolder, const TScriptContext& AContext)
{
    Platform::TSpawnOptions options;
    options.CaptureOutput = true; // collected and dropped: the hooks' output is not shown
    options.TiedToThisProcess = true; // a hook never outlives the setup
    options.WorkingFolder = AWorkFolder;
    // The placeholder values reach the shell only through the environment, matching the ${Name}
    // references PrepareScriptFile left in the copy.
    options.ExtraEnvironment = ScriptEnvironment(AContext);
    // The file is passed to /bin/sh as an argument, so it needs no execute permission.
    Platform::Spawn({"/bin/sh", AScriptFile}, options);
}

void RunScript(const std::string& AName, const std::string& ASwitch, const std::string& AHelperFolder,
               const std::string& AScriptFolder, const std::string& AWorkFolder, const TScriptContext& AContext)
{
    RunInstallerHelper(AHelperFolder, ASwitch);
    const std::string script = AScriptFolder + AName;
    if (!IsFile(script))
        return;
    // The original is checked before it is copied; only the copy made from it is prepared and run.
    RefuseUntrusted(script);
    // Only the copy is rewritten, so the original keeps its placeholders for the next run. Any
    // leftover copy is deleted first.
    const std::string copy = script + ".bat";
    std::error_code ec;
    fs::remove(copy, ec);
    // When the copy cannot be made, the script is skipped without raising.
    if (!fs::copy_file(script, copy, fs::copy_options::overwrite_existing, ec))
        return;
    PrepareScriptFile(copy);
    RunScriptFile(copy, AWorkFolder, AContext);
    // The copy is removed after the run, and an error while removing it is ignored.
    fs::remove(copy, ec);
}

} // namespace OrvoStore
