/*
 * Upper-cases ASCII letters and the two-byte UTF-8 Latin-1 lower-case letters in a copy, keeping
 * every byte count, so the comparison helpers can compare folded copies.
 */
#include "Utils/FoldCase.h"

namespace OrvoStore {

std::string FoldUpper(const std::string& text)
{
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00E0..U+00FE (but U+00F7, the division sign) map to U+00C0..U+00DE.
            unsigned char next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                out[i + 1] = static_cast<char>(next - 0x20);
            // Skipping the second byte keeps it from being read as a character of its own; é (C3
            // A9) becomes É (C3 89).
            ++i;
        }
    }
    return out;
}

bool EqualsFolded(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && FoldUpper(a) == FoldUpper(b);
}

bool ContainsFolded(const std::string& haystack, const std::string& needle)
{
    return FoldUpper(haystack).find(FoldUpper(needle)) != std::string::npos;
}

} // namespace OrvoStore
