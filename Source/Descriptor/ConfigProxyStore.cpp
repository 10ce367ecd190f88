/*
 * Keeps the proxy settings in section Proxy of the shared ini file. LoadConfigProxy reads each key
 * on its own through ReadIniValue. When the stored password lacks the prefix, it calls
 * SaveConfigProxy, so loading can rewrite the file. SaveConfigProxy rebuilds the whole file text,
 * keeping other sections and keys, and replaces the file atomically with mode 0600.
 */
#include "Descriptor/ConfigProxyStore.h"

#include "Platform/AtomicFile.h"

#include "Platform/SystemPaths.h"
#include "Utils/FileTree.h"
#include "Utils/IniFile.h"
#include "Utils/Scramble.h"
#include "Base/TextUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

constexpr const char* Section = "Proxy";
constexpr const char* PasswordPrefix = "|=|";

std::string Read(const std::string& AFile, const char* AKey)
{
    std::string value;
    // A missing key reads as empty, and atoi turns an empty ExistProxy into 0, so it reads as
    // false.
    return ReadIniValue(AFile, Section, AKey, value) ? value : std::string();
}

bool IsSectionLine(const std::string& ALine, std::string& AName)
{
    const std::string t = Trim(ALine);
    // Only a trimmed line enclosed in brackets counts as a section, and its name is trimmed too:
    // "[ Proxy ]" yields Proxy.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    AName = Trim(t.substr(1, t.size() - 2));
    return true;
}

} // namespace

std::string SharedConfigFile() { return Platform::SysDrive() + "Orvo/_ConfigStore/Config.ini"; }

TConfigProxy LoadConfigProxy()
{
    TConfigProxy proxy;
    const std::string file = SharedConfigFile();
    std::error_code ec;
    // The error_code form keeps a failing check from throwing: it counts as no file and returns
    // the default record.
    if (!fs::exists(file, ec))
        return proxy;
    proxy.ExistProxy = std::atoi(Read(file, "ExistProxy").c_str()) != 0;
    proxy.Host = Read(file, "Host");
    proxy.Port = Read(file, "Port");
    proxy.Username = Read(file, "Username");
    const std::string password = Read(file, "Password");
    // A password without the prefix, including a missing key read as empty, is taken in clear and
    // written back scrambled, so the next load takes the other branch.
    if (password.compare(0, 3, PasswordPrefix) != 0) {
        proxy.Password = password;
        SaveConfigProxy(proxy);
    } else {
        try {
            proxy.Password = UnscrambleText(password.substr(3));
        } catch (...) {
            proxy.Password.clear();
        }
    }
    return proxy;
}

bool SaveConfigProxy(const TConfigProxy& AConfigProxy)
{
    const std::string file = SharedConfigFile();
    ForceFolder(fs::path(file).parent_path().string());
    const std::vector<std::pair<std::string, std::string>> values = {
        {"ExistProxy", AConfigProxy.ExistProxy ? "1" : "0"},
        {"Host", AConfigProxy.Host},
        {"Port", AConfigProxy.Port},
        {"Username", AConfigProxy.Username},
        {"Password", PasswordPrefix + ScrambleText(AConfigProxy.Password)}};

    // Keep every other section and key; the section's five keys are written anew at its end.
    std::vector<std::string> lines;
    {
        std::ifstream in(file, std::ios::binary);
        // A missing file opens as an empty stream, so the output holds just the new section.
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    std::vector<std::string> out;
    bool inSection = false, written = false;
    auto writeValues = [&] {
        for (const auto& [key, value] : values)
            out.push_back(key + "=" + value);
        written = true;
    };
    for (const auto& line : lines) {
        std::string name;
        if (IsSectionLine(line, name)) {
            // Reaching the next header while inside Proxy writes the five keys just before it, at
            // the end of the section. A later Proxy section only loses its keys, since written is
            // already set.
            if (inSection && !written)
                writeValues();
            inSection = SameText(name, Section);
            out.push_back(line);
            continue;
        }
        if (inSection) {
            const auto eq = line.find('=');
            const std::string key = Trim(eq == std::string::npos ? line : line.substr(0, eq));
            bool ours = false;
            for (const auto& v : values)
                ours = ours || SameText(key, v.first);
            if (ours)
                continue;
        }
        out.push_back(line);
    }
    if (inSection && !written)
        writeValues();
    // No Proxy section was seen, so one is appended at the end of the file.
    if (!written) {
        out.push_back(std::string("[") + Section + "]");
        writeValues();
    }
    std::string text;
    for (const auto& line : out)
        text += line + "\r\n";
    // The file holds the scrambled proxy password: owner-only from its creation on.
    try {
        Platform::ReplaceFileAtomically(file, text, 0600);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace OrvoStore
