#include "Descriptor/CredentialCipher.h"

#include <array>

namespace OrvoStore {
namespace {

// The only copy of the pair. Position i of the first table stands for position i of the second.
constexpr std::string_view kScrambledTable =
    "O`_3zwm}%'U;>9@|54fo[gV0c/A]ZXW8$CBv=<s)rMN(!1lj+*J:7&nKQySEepT-kIL~ixYd{GRb?^P2,#qhtau6.FHD";
constexpr std::string_view kClearTable =
    "&_R7hcUN])g`it?PpM~s;z.[8o+3u*B},T:nk'rx6/EC59f#-0eY$jZG1XV4^!vbQlOWF%JHm{D|>@2=Id(qAySLwaK<";

static_assert(kScrambledTable.size() == 92 && kClearTable.size() == 92);

using TMap = std::array<char, 256>;

constexpr TMap BuildMap(std::string_view AFrom, std::string_view ATo)
{
    TMap map{};
    for (int c = 0; c < 256; ++c)
        map[c] = static_cast<char>(c);
    for (std::size_t i = 0; i < AFrom.size(); ++i)
        map[static_cast<unsigned char>(AFrom[i])] = ATo[i];
    return map;
}

constexpr TMap kUnscrambleMap = BuildMap(kScrambledTable, kClearTable);
constexpr TMap kScrambleMap = BuildMap(kClearTable, kScrambledTable);

// Every byte of a UTF-8 sequence is >= 0x80 and the tables hold only ASCII, so mapping byte by
// byte leaves non-ASCII characters whole and counts characters like the 16-bit original.
std::string Substitute(std::string_view AText, const TMap& AMap)
{
    std::string result(AText);
    for (char& c : result)
        c = AMap[static_cast<unsigned char>(c)];
    return result;
}

} // namespace

std::string UnscrambleCredential(std::string_view AScrambled) { return Substitute(AScrambled, kUnscrambleMap); }

std::string ScrambleCredential(std::string_view AClear) { return Substitute(AClear, kScrambleMap); }

std::string_view CredentialTableScrambled() { return kScrambledTable; }

std::string_view CredentialTableClear() { return kClearTable; }

} // namespace OrvoStore
