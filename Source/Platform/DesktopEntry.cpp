#include "Platform/DesktopEntry.h"

#include "Platform/ConfinedFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OrvoStore::Platform {
namespace {

// Characters that make an Exec argument need quotes.
constexpr const char* ReservedInExec = " \t\n\r\"'\\><~|&;$*?#()`=";

// Escapes of string values: backslash, control characters and a leading blank.
std::string EscapeString(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case ' ': out += i == 0 ? "\\s" : " "; break;
        default: out += c;
        }
    }
    return out;
}

// The inverse; an unknown escape stays as written (the Exec quoting has its own).
std::string UnescapeString(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[i + 1];
        switch (next) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += next; break;
        }
        ++i;
    }
    return out;
}

std::string QuoteExecArgument(const std::string& arg)
{
    std::string percentSafe;
    for (char c : arg) {
        percentSafe += c;
        if (c == '%')
            percentSafe += '%'; // a literal percent, not a field code
    }
    if (!percentSafe.empty() && percentSafe.find_first_of(ReservedInExec) == std::string::npos)
        return percentSafe;
    std::string quoted = "\"";
    for (char c : percentSafe) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Exec value after the string escapes were undone: arguments split at blanks, quoted ones taken
// whole, "%%" read as "%".
std::vector<std::string> SplitExec(const std::string& exec)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false, inQuotes = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < exec.size()
                && (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
                current += exec[++i];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument)
                args.push_back(current);
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            inQuotes = inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        args.push_back(current);
    for (std::string& arg : args) {
        std::string plain;
        for (size_t i = 0; i < arg.size(); ++i) {
            plain += arg[i];
            if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '%')
                ++i;
        }
        arg = plain;
    }
    return args;
}

// GLib checks that the program of an Exec line exists before it expands the field codes, so a
// program path with "%" (written "%%") would never be found: such a program is started through
// env, whose own path has no "%"; the launcher expands "%%" in env's argument.
constexpr const char* ExecThroughEnv = "/usr/bin/env";

bool NeedsEnvLauncher(const std::vector<std::string>& exec)
{
    return !exec.empty() && exec[0].find('%') != std::string::npos;
}

// A locale of a localised key: "de", "pt_BR", "sr@latin" (letters, "_" and "@" only), so that
// it cannot break the line it stands in.
bool IsLocaleKey(const std::string& locale)
{
    if (locale.empty() || locale.size() > 20)
        return false;
    for (const char c : locale)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@'))
            return false;
    return true;
}

std::string EntryText(const TDesktopEntry& entry)
{
    std::string exec = NeedsEnvLauncher(entry.Exec) ? ExecThroughEnv : "";
    for (const std::string& arg : entry.Exec) {
        if (!exec.empty())
            exec += ' ';
        exec += QuoteExecArgument(arg);
    }
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + EscapeString(entry.Name) + "\n";
    for (const auto& [locale, name] : entry.LocalizedNames)
        if (IsLocaleKey(locale) && !name.empty())
            text += "Name[" + locale + "]=" + EscapeString(name) + "\n";
    if (!entry.Comment.empty())
        text += "Comment=" + EscapeString(entry.Comment) + "\n";
    text += "Exec=" + EscapeString(exec) + "\n";
    if (!entry.Path.empty())
        text += "Path=" + EscapeString(entry.Path) + "\n";
    if (!entry.Icon.empty())
        text += "Icon=" + EscapeString(entry.Icon) + "\n";
    text += "Terminal=false\n";
    return text;
}

// The confined folder and the path below it for a file name and an optional root.
bool SplitBelowRoot(const std::string& fileName, const std::string& confinedRoot, std::string& root, std::string& rel)
{
    const fs::path file(fileName);
    if (confinedRoot.empty()) {
        root = file.parent_path().string();
        rel = file.filename().string();
    } else {
        root = confinedRoot;
        if (root.back() != '/')
            root += '/';
        if (fileName.size() <= root.size() || fileName.compare(0, root.size(), root) != 0)
            return false;
        rel = fileName.substr(root.size());
    }
    return !root.empty() && !rel.empty();
}

} // namespace

bool WriteDesktopEntry(const std::string& fileName, const TDesktopEntry& entry, const std::string& confinedRoot)
{
    if (fileName.empty() || entry.Name.empty() || entry.Exec.empty() || entry.Exec[0].empty())
        return false;
    std::string root, rel;
    if (!SplitBelowRoot(fileName, confinedRoot, root, rel))
        return false;
    // Readers see the old file or the new one; nothing is written through a link.
    try {
        TConfinedFolder folder(root, true);
        const std::string text = EntryText(entry);
        auto file = folder.CreateFile(rel);
        file->Write(text.data(), text.size());
        if (entry.OwnerUid >= 0)
            file->SetOwner(static_cast<uid_t>(entry.OwnerUid), static_cast<gid_t>(entry.OwnerGid));
        file->Commit(entry.Launcher ? 0755 : 0644, 0);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool ReadDesktopEntry(const std::string& fileName, TDesktopEntry& entry)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    TDesktopEntry read;
    bool inGroup = false, seenGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        std::string raw = line.substr(eq + 1);
        raw.erase(0, raw.find_first_not_of(" \t") == std::string::npos ? raw.size() : raw.find_first_not_of(" \t"));
        const std::string value = UnescapeString(raw);
        if (key == "Name")
            read.Name = value;
        else if (key.size() > 6 && key.compare(0, 5, "Name[") == 0 && key.back() == ']')
            read.LocalizedNames.emplace_back(key.substr(5, key.size() - 6), value);
        else if (key == "Exec") {
            read.Exec = SplitExec(value);
            std::vector<std::string> program(read.Exec.begin() + (read.Exec.empty() ? 0 : 1), read.Exec.end());
            if (!read.Exec.empty() && read.Exec[0] == ExecThroughEnv && NeedsEnvLauncher(program))
                read.Exec = std::move(program);
        }
        else if (key == "Path")
            read.Path = value;
        else if (key == "Icon")
            read.Icon = value;
        else if (key == "Comment")
            read.Comment = value;
    }
    if (!seenGroup)
        return false;
    entry = std::move(read);
    return true;
}

bool DeleteDesktopEntry(const std::string& fileName, const std::string& confinedRoot)
{
    std::string root, rel;
    if (fileName.empty() || !SplitBelowRoot(fileName, confinedRoot, root, rel))
        return false;
    struct stat st{};
    if (lstat(root.c_str(), &st) != 0)
        return errno == ENOENT;
    try {
        // A link on the way or at the name is removed as a link, never followed.
        return TConfinedFolder(root, false).RemoveFile(rel);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace OrvoStore::Platform
