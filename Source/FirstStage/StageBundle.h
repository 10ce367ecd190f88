#pragma once
// Read-only access to the resource bundle at the end of the setup file, for the first stage.
// The stage is a static program that must not pull in the platform layer (its paths, users and
// registry need the system's shared libraries), so it reads the same format (see
// Platform/ResourceBundle.h) with the C library alone. Single-threaded.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvoStore::Stage {

struct TBundleEntry {
    std::string Name;
    std::uint64_t Offset = 0;   // from the start of the file
    std::uint64_t Size = 0;
    std::uint32_t Crc = 0;
};

class TStageBundle {
public:
    // Reads the footer and index of the open file `fd`; throws std::runtime_error naming
    // `fileName` when the bundle is missing or damaged.
    TStageBundle(int fd, const std::string& fileName);

    // The RCDATA entry of that name (case ignored), if any.
    std::optional<TBundleEntry> Find(const std::string& name) const;
    // The whole entry, checked against its CRC-32 (for small entries).
    std::string Read(const TBundleEntry& entry) const;
    // Hands the entry's bytes to `sink` in chunks and checks its CRC-32 at the end.
    void Stream(const TBundleEntry& entry, const std::function<void(const char*, std::size_t)>& sink) const;

private:
    int FFd;
    std::string FFileName;
    std::vector<TBundleEntry> FEntries;
};

} // namespace OrvoStore::Stage
