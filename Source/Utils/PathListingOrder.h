#pragma once
// The order in which listings of "/"-separated paths are kept: "/" before every other
// character, so that a folder's entries follow it directly (the order std::filesystem::path
// sorts in); other bytes compare unsigned. Pure; any thread.
#include <string_view>

namespace OrvoStore {

bool PathListingOrder(std::string_view a, std::string_view b);

} // namespace OrvoStore
