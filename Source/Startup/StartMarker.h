#pragma once
// The start marker: an empty file whose age tells whether another start of the same setup began
// less than 30 seconds ago. Main thread only.
#include <string>

namespace OrvoStore {

inline constexpr long long StartMarkerValidityMs = 30000;

// True when the marker exists and is younger than 30 s (the caller ends silently). A stale
// marker is deleted.
bool StartMarkerIsFresh(const std::string& markerFile);
// Creates the marker as an empty file (true on success).
bool CreateStartMarker(const std::string& markerFile);
void DeleteStartMarker(const std::string& markerFile);

} // namespace OrvoStore
