/*
 * Compares bytes up to the first difference with "/" ranked lowest, so "a/b" sorts before "a-b"
 * even though "-" is a smaller byte. When one path is a prefix of the other, the shorter comes
 * first.
 */
#include "Utils/PathListingOrder.h"

#include <algorithm>

namespace OrvoStore {

bool PathListingOrder(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        if (a[i] == '/')
            return true;
        if (b[i] == '/')
            return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

} // namespace OrvoStore
