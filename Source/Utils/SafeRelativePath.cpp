#include "Utils/SafeRelativePath.h"

#include <vector>

namespace OrvoStore {
namespace {

bool IsAbsoluteForm(const std::string& name)
{
    if (name.empty())
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    const char c = name[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return name.size() >= 2 && letter && name[1] == ':';
}

std::vector<std::string> SplitParts(const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

} // namespace

bool SafeRelativePath(const std::string& name, std::string& out)
{
    out.clear();
    if (name.empty() || IsAbsoluteForm(name) || name.find('\0') != std::string::npos)
        return false;
    std::string result;
    for (const std::string& part : SplitParts(name)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        if (!result.empty())
            result += '/';
        result += part;
    }
    const char last = name.back();
    if (!result.empty() && (last == '/' || last == '\\'))
        result += '/';
    out = result;
    return true;
}

bool SymlinkTargetStaysInside(const std::string& linkPath, const std::string& target)
{
    if (target.empty() || IsAbsoluteForm(target))
        return false;
    // Depth of the folder that holds the link, then walk the target from there.
    std::string rel;
    if (!SafeRelativePath(linkPath, rel))
        return false;
    long depth = 0;
    for (const std::string& part : SplitParts(rel))
        if (!part.empty())
            ++depth;
    depth -= 1; // the link's own name
    if (depth < 0)
        return false;
    // ".." only at the start: after a name that may itself be a link, ".." climbs from wherever
    // that link leads, which the text alone cannot tell.
    bool descended = false;
    for (const std::string& part : SplitParts(target)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (descended || --depth < 0)
                return false;
        } else {
            descended = true;
        }
    }
    return true;
}

} // namespace OrvoStore
