/*
 * Holds the parameters after the program name and tests switches by whole-text equality, ignoring
 * ASCII case.
 */
#include "Session/CommandLine.h"

namespace OrvoStore {
namespace {
// Only a to z change, so "-update" matches "-UPDATE", while non-ASCII letters must match exactly.
std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}
} // namespace

TCommandLine TCommandLine::FromArgv(int argc, char** argv)
{
    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i)
        params.emplace_back(argv[i]);
    return TCommandLine(std::move(params));
}

bool TCommandLine::ExistsParam(const std::string& switchText) const
{
    const std::string wanted = AsciiUpper(switchText);
    // Every parameter is upper-cased again on each call; an empty list answers false.
    for (const auto& p : FParams)
        if (AsciiUpper(p) == wanted)
            return true;
    return false;
}

} // namespace OrvoStore
