#pragma once
// The list of an application's entries (files and folders of its repository at one revision):
// an unsorted list of keys, each with its progress record, looked up ignoring letter case.
// Keys are paths relative to the application's folder with "/" separators; the empty key is the
// application folder itself. A key that could lead outside that folder (absolute, or with a
// ".." component) is refused when it is added, so no user of the list can be made to touch a
// file elsewhere.
//
// An application may have hundreds of thousands of entries, so the list is compact: all keys
// share one text buffer and each entry is a few numbers beside it (about 30 bytes and its key),
// with an open-addressing index of 32-bit positions. What a record holds beyond the key is its
// size, its kind and whether its Path was the key (a repository listing) or empty (a
// "Files.info"); its FileInfo is always the key, Action -1 and Data null. Records are made when
// read, so reading an entry gives a value, not a reference into the list.
// A plain value; one thread at a time.
#include "Utils/ProgressInfo.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace OrvoStore {

// Error code of an entry refused by TFileList::Add.
constexpr int ErrUnsafeFileListEntry = 11;

// True when `AKey` names the folder itself ("") or a place inside it: not absolute ("/x", and
// "\x" from lists made on Windows), no ".." component (with "/" or "\" as separator), no NUL.
bool IsSafeFileListKey(std::string_view AKey);

struct TFileListEntry {
    std::string Key;
    TProgressInfo Info;
};

class TFileList {
public:
    // Adds the record under the key (duplicates are kept; lookups find the first): its size, its
    // kind and whether its Path is the key. Raises ESyncEngineException (ErrUnsafeFileListEntry)
    // for a key IsSafeFileListKey refuses.
    void Add(const std::string& AKey, const TProgressInfo& AInfo);
    // The same from the parts: APathIsKey tells whether the record's Path is the key or empty.
    void Add(std::string_view AKey, std::int64_t ASize, bool AIsDir, bool APathIsKey);
    // Adds every entry of another list, after checking them all: all or nothing.
    void Append(const TFileList& AOther);
    void Clear();
    // Makes room for AEntries entries with AKeyBytes bytes of keys in all.
    void Reserve(std::size_t AEntries, std::size_t AKeyBytes);

    int Count() const { return static_cast<int>(FEntries.size()); }
    bool IsEmpty() const { return FEntries.empty(); }
    // The entry at AIndex, made as a value (std::out_of_range outside the list).
    TFileListEntry operator[](int AIndex) const;

    // The parts of the entry at AIndex without making its record (AIndex must be in the list).
    std::string_view KeyAt(int AIndex) const;
    std::int64_t SizeAt(int AIndex) const { return FEntries[static_cast<std::size_t>(AIndex)].Size; }
    bool IsDirAt(int AIndex) const { return (FEntries[static_cast<std::size_t>(AIndex)].Flags & FlagDir) != 0; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TFileListEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TFileListEntry;

        const_iterator() = default;
        const_iterator(const TFileList* AList, int AIndex) : FList(AList), FIndex(AIndex) {}
        TFileListEntry operator*() const { return (*FList)[FIndex]; }
        const_iterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++FIndex;
            return before;
        }
        bool operator==(const const_iterator& AOther) const { return FIndex == AOther.FIndex; }
        bool operator!=(const const_iterator& AOther) const { return FIndex != AOther.FIndex; }

    private:
        const TFileList* FList = nullptr;
        int FIndex = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, Count()}; }

    // Index of the first entry whose key equals AKey ignoring case; -1 when there is none.
    int IndexOf(std::string_view AKey) const;
    // The size recorded for that entry; false when there is none.
    bool FindSize(std::string_view AKey, std::int64_t& ASize) const;

    // Sum of ByteMove over all entries, folders included.
    std::int64_t TotalBytes() const;

private:
    static constexpr std::uint8_t FlagDir = 1;
    static constexpr std::uint8_t FlagPathIsKey = 2;

    struct TEntry {
        std::uint32_t Offset = 0; // of the key in FKeys
        std::uint32_t Length = 0;
        std::int64_t Size = 0;
        std::uint32_t Hash = 0;   // of the folded key
        std::uint8_t Flags = 0;
    };

    // Index of the first entry whose folded key is AFolded (hash AHash), or -1.
    int Lookup(const std::string& AFolded, std::uint32_t AHash) const;
    // Puts the entry into the index (the first of its key).
    void Index(std::uint32_t AEntry);
    void Rehash(std::size_t ABuckets);

    std::string FKeys;                // every key, one after the other
    std::vector<TEntry> FEntries;
    std::vector<std::uint32_t> FBuckets; // entry index + 1 of each key's first entry; 0 = free
};

} // namespace OrvoStore
