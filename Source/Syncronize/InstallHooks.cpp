#include "Syncronize/InstallHooks.h"

#include "Platform/Process.h"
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
    if (tag.empty())
        return text;
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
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
        std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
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
        const char lo = static_cast<char>(u & 0xff), hi = static_cast<char>(u >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

std::string ReadWholeFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EOSError("Impossibile leggere il file \"" + fileName + "\": " + std::strerror(errno), errno);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteWholeFile(const std::string& fileName, const std::string& bytes)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw EOSError("Impossibile scrivere il file \"" + fileName + "\": " + std::strerror(errno), errno);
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

std::vector<std::pair<std::string, std::string>> ScriptTagValues(const TScriptContext& AContext)
{
    const TAppInfo& app = AContext.AppInfo;
    const TDatiApp& dati = app.DatiApp;
    const auto& versionNames = TAppInfo::WindowsVersionNames();
    const int versionIndex = WindowsVersionIndex();
    const std::string windowsVersion =
        versionIndex >= 0 && static_cast<std::size_t>(versionIndex) < versionNames.size() ? versionNames[versionIndex] : "";
    return {
        {"$AppProgramName$", app.RegkeyName()},
        {"$RegkeyName$", app.RegkeyName()},
        {"$AppVersione$", app.AC_Versione()},
        {"$AppLngExt$", dati.LngExt},
        {"$AppInstallRoot$", ExcludeTrailingPathDelimiter(app.InstallRoot())},
        {"$AppInstallDir$", ExcludeTrailingPathDelimiter(app.InstallDir())},
        {"$SetupDir$", ExcludeTrailingPathDelimiter(app.SetupDir(AContext.CacheSetupDir))},
        {"$TypeOperation$", TypeOperationText(AContext.Operation)},
        {"$AppExeName$", app.AppExeName()},
        {"$OnlyExeName$", dati.OnlyExeName()},
        {"$AppDisplayName$", dati.AppName()},
        {"$ProjectName$", dati.ProgramName},
        {"$WindowsVersion$", windowsVersion},
        {"$ServicePack$", std::to_string(ServicePackNumber())},
        {"$WinMinVersion$", dati.WinMinVersion},
        {"$SPKMinVersion$", std::to_string(dati.SPKMinVersion)},
        {"$IsWin64bit$", Is64BitWindowsText()},
        {"$DirOrvoStoreLog$", GetLogDir()},
    };
}

std::string ReplaceScriptTagsInText(const std::string& AText, const TScriptContext& AContext)
{
    std::string text = AText;
    for (const auto& [tag, value] : ScriptTagValues(AContext))
        text = ReplaceIgnoringCase(text, tag, value);
    return text;
}

void ReplaceScriptTags(const std::string& AFileName, const TScriptContext& AContext)
{
    std::error_code ec;
    if (!fs::is_regular_file(AFileName, ec))
        return;
    const std::string bytes = ReadWholeFile(AFileName);
    std::string result;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        result = "\xEF\xBB\xBF" + ReplaceScriptTagsInText(bytes.substr(3), AContext);
    } else if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        const bool bigEndian = bytes[0] == '\xFE';
        const std::string text = Utf16BytesToUtf8(std::string_view(bytes).substr(2), bigEndian);
        result = bytes.substr(0, 2) + Utf8ToUtf16Bytes(ReplaceScriptTagsInText(text, AContext), bigEndian);
    } else if (IsValidUtf8(bytes)) {
        result = ReplaceScriptTagsInText(bytes, AContext);
    } else {
        result = Utf8ToCp1252(ReplaceScriptTagsInText(Cp1252ToUtf8(bytes), AContext));
    }
    if (result != bytes)
        WriteWholeFile(AFileName, result);
}

void RunInstallerHelper(const std::string& AFolder, const std::string& ASwitch)
{
    const std::string helper = AFolder + InstallerHelperExe;
    if (!IsFile(helper))
        return;
    std::vector<std::string> parameters;
    if (!ASwitch.empty())
        parameters.push_back(ASwitch);
    RunProcess(helper, parameters, true);
    Sleep(200);
    KillProcessesByPath(helper);
    Sleep(2000);
}

void RunScriptFile(const std::string& AScriptFile, const std::string& AWorkFolder)
{
    std::string output;
    RunCommandCapture(AScriptFile, AWorkFolder, output);
}

void RunScript(const std::string& AName, const std::string& ASwitch, const std::string& AHelperFolder,
               const std::string& AScriptFolder, const std::string& AWorkFolder, const TScriptContext& AContext)
{
    RunInstallerHelper(AHelperFolder, ASwitch);
    const std::string script = AScriptFolder + AName;
    if (!IsFile(script))
        return;
    const std::string copy = script + ".bat";
    std::error_code ec;
    fs::remove(copy, ec);
    if (!fs::copy_file(script, copy, fs::copy_options::overwrite_existing, ec))
        return;
    ReplaceScriptTags(copy, AContext);
    RunScriptFile(copy, AWorkFolder);
    fs::remove(copy, ec);
}

} // namespace OrvoStore
