/*
 * Scans the file line by line, tracking whether the last section header matched ASection, and
 * returns the first matching key inside such a section.
 */
#include "Utils/IniFile.h"

#include "Base/TextUtils.h"

#include <fstream>

namespace OrvoStore {

bool ReadIniValue(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                  std::string& AValue)
{
    std::ifstream in(AFileName, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
        // A byte-order mark is stripped only from the first line; the same bytes later stay part
        // of the line.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        first = false;
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // A header without "]" makes inSection false, so keys after it are ignored until the
            // next valid header.
            inSection = close != std::string::npos && SameText(Trim(line.substr(1, close - 1)), ASection);
            continue;
        }
        const auto equals = line.find('=');
        // The first match wins, and a repeated section of the same name is searched again. Lines
        // without "=" are skipped.
        if (inSection && equals != std::string::npos && SameText(Trim(line.substr(0, equals)), AKey)) {
            AValue = Trim(line.substr(equals + 1));
            return true;
        }
    }
    return false;
}

} // namespace OrvoStore
