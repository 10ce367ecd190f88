/*
 * Rewrites one key of an INI-style Subversion configuration file. The file is read into lines, and
 * a missing file reads as empty. A single pass finds the section and the key, then the value is
 * replaced in place, inserted after the section's last value line, or appended under a new section
 * header. The whole text is then written back through Platform::ReplaceFileAtomically, with 0600
 * passed to ExistingFileMode.
 */
#include "Transfer/SvnConfigFile.h"

#include "Platform/AtomicFile.h"

#include "Base/Exceptions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace OrvoStore {
namespace {

std::string Trim(const std::string& s)
{
    // Only spaces, tabs and carriage returns are stripped, so lines of a file with CRLF endings
    // still compare equal.
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The section a header line opens ("" when the line is no header).
std::string SectionOf(const std::string& line)
{
    const std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return Trim(t.substr(1, t.size() - 2));
    return {};
}

bool IsKeyLine(const std::string& line, const std::string& key)
{
    // Comment lines and indented lines never match a key.
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == ' ' || line[0] == '\t')
        return false;
    const auto sep = line.find_first_of("=:");
    // Both separators are accepted: "http-timeout = 30" and "http-timeout: 30" both match the key
    // "http-timeout".
    return sep != std::string::npos && Trim(line.substr(0, sep)) == key;
}

} // namespace

void WriteSvnConfigValue(const std::string& fileName, const std::string& section,
                         const std::string& key, const std::string& value)
{
    std::vector<std::string> lines;
    {
        std::ifstream in(fileName, std::ios::binary);
        // A file that does not exist yields no lines and is created by the write. One that exists
        // but cannot be opened raises.
        if (!in && std::filesystem::exists(fileName))
            throw EOSError("Impossibile leggere " + fileName);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    const std::string entry = key + " = " + value;
    std::string current;
    std::ptrdiff_t sectionEnd = -1; // index after the last line of the wanted section
    bool done = false;
    // The loop stops at the first matching key in the section, so later duplicates of that key
    // stay unchanged.
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        const std::string opened = SectionOf(lines[i]);
        if (!opened.empty()) {
            current = opened;
            // When the section header appears twice, the insertion point moves to the later
            // occurrence.
            if (current == section)
                sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
            continue;
        }
        if (current != section)
            continue;
        if (IsKeyLine(lines[i], key)) {
            lines[i] = entry;
            done = true;
        } else if (!Trim(lines[i]).empty() && lines[i][0] != '#') {
            sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
        }
    }
    if (!done) {
        if (sectionEnd < 0) {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + sectionEnd, entry);
        }
    }
    std::string text;
    // Every line, the last one included, ends in '\n', whatever the file ended with before.
    for (const auto& l : lines)
        text += l + '\n';
    try {
        Platform::ReplaceFileAtomically(fileName, text, Platform::ExistingFileMode(fileName, 0600));
    } catch (const std::exception& e) {
        throw EOSError("Impossibile scrivere " + fileName + ": " + e.what());
    }
}

} // namespace OrvoStore
