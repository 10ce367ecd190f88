#include "Utils/SecretMask.h"

#include <cctype>
#include <cstring>

namespace OrvoStore {
namespace {

// Characters that end an address's authority part ("host", "user@host:port") in running text.
bool EndsAuthority(char c)
{
    return std::strchr("/?#\"'<>()[]{}`|\\", c) != nullptr || std::isspace(static_cast<unsigned char>(c)) || c == '\0';
}

bool IsSchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

} // namespace

std::string MaskUrlCredentials(const std::string& AText)
{
    std::string out;
    out.reserve(AText.size());
    std::size_t copied = 0;
    for (std::size_t pos = AText.find("://"); pos != std::string::npos; pos = AText.find("://", pos + 3)) {
        if (pos == 0 || !IsSchemeChar(AText[pos - 1]))
            continue;
        const std::size_t start = pos + 3;
        std::size_t end = start;
        while (end < AText.size() && !EndsAuthority(AText[end]))
            ++end;
        if (end == start)
            continue;
        const std::size_t at = AText.rfind('@', end - 1);
        if (at == std::string::npos || at < start)
            continue;
        out.append(AText, copied, start - copied);
        out += "***";
        copied = at;
    }
    out.append(AText, copied, std::string::npos);
    return out;
}

} // namespace OrvoStore
