#pragma once
// The list of an application's entries (files and folders of its repository at one revision):
// an unsorted list of keys, each owning one progress record, looked up ignoring letter case.
// Keys are paths relative to the application's folder with "/" separators; the empty key is the
// application folder itself. A key that could lead outside that folder (absolute, or with a
// ".." component) is refused when it is added, so no user of the list can be made to touch a
// file elsewhere.
// A plain value; one thread at a time.
#include "Utils/ProgressInfo.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace OrvoStore {

// Error code of an entry refused by TFileList::Add.
constexpr int ErrUnsafeFileListEntry = 11;

// True when `AKey` names the folder itself ("") or a place inside it: not absolute ("/x", and
// "\x" from lists made on Windows), no ".." component (with "/" or "\" as separator), no NUL.
bool IsSafeFileListKey(const std::string& AKey);

struct TFileListEntry {
    std::string Key;
    TProgressInfo Info;
};

class TFileList {
public:
    // Adds a copy of the record under the key (duplicates are kept; lookups find the first).
    // Raises ESyncEngineException (ErrUnsafeFileListEntry) for a key IsSafeFileListKey refuses.
    void Add(const std::string& AKey, const TProgressInfo& AInfo);
    // Adds every entry of another list, after checking them all: all or nothing.
    void Append(const TFileList& AOther);
    void Clear();

    int Count() const { return static_cast<int>(FEntries.size()); }
    bool IsEmpty() const { return FEntries.empty(); }
    const TFileListEntry& operator[](int AIndex) const { return FEntries.at(static_cast<std::size_t>(AIndex)); }
    std::vector<TFileListEntry>::const_iterator begin() const { return FEntries.begin(); }
    std::vector<TFileListEntry>::const_iterator end() const { return FEntries.end(); }

    // Index of the first entry whose key equals AKey ignoring case; -1 when there is none.
    int IndexOf(const std::string& AKey) const;
    // The record of that entry, or null.
    const TProgressInfo* Find(const std::string& AKey) const;

    // Sum of ByteMove over all entries, folders included.
    std::int64_t TotalBytes() const;

private:
    std::vector<TFileListEntry> FEntries;
    std::unordered_map<std::string, int> FIndex; // folded key -> first index
};

} // namespace OrvoStore
