#pragma once
// The setup package description of one release, as the maker's download server publishes it:
// whether the release installs or updates from prepared data files (one ZIP archive per
// application) and the list of those files with size, SHA-256 digest and path on the server.
//
//   <pacchettoSetup>
//     <nome>Calc_IT_30200</nome>
//     <options><option installByData="true" updateByData="false"/></options>
//     <datas><data bytesSize="123" hashSha256="ab.." path="/OrvoStore/Data/x.data">x.data</data></datas>
//     <files>...</files>
//   </pacchettoSetup>
//
// The file is outside input: every value is read leniently (a missing element or attribute is
// empty, an unreadable number 0, an unreadable Boolean false) and checked where it is used.
// A plain value object used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OrvoStore {

struct TDispOptions {
    bool InstallByDataFiles = false;
    bool UpdateByDataFiles = false;
    bool ExistsDataFiles = false;  // "datas" has at least one child
    bool ExistsSetupFiles = false; // "files" has at least one child
};

struct TDispFile {
    std::string Name;
    std::int64_t BytesSize = 0;
    std::string HashSha256;
    std::string Path;
};

class TDispFilesList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const TDispFile& GetFiles(int AIdx) const { return *FItems.at(static_cast<std::size_t>(AIdx)); }
    void Add(TDispFile AFile) { FItems.push_back(std::make_unique<TDispFile>(std::move(AFile))); }
    // Frees the items from the last to the first.
    void Empty();

private:
    std::vector<std::unique_ptr<TDispFile>> FItems;
};

class TFilesDispatcher {
public:
    const std::string& Nome() const { return FNome; }
    const TDispOptions& Options() const { return FOptions; }
    const TDispFilesList& DataFiles() const { return FDataFiles; }

    // Nome empty, every option false, no data file.
    void Empty();
    // Empty, then reads AFileName; false when the file is missing, is not XML or has no
    // "pacchettoSetup" element at its top.
    bool Load(const std::string& AFileName);
    // The same from a text already in memory.
    bool LoadText(const std::string& AText);
    // Nome and ANome are the same ignoring letter case.
    bool IsEqualNome(const std::string& ANome) const;
    // The first data file whose name equals AName ignoring letter case; null when none does.
    const TDispFile* FindDataFile(const std::string& AName) const;

private:
    std::string FNome;
    TDispOptions FOptions;
    TDispFilesList FDataFiles;
};

// The platform's text-to-Boolean reading: "true"/"false" in any letter case, or an integer
// (0 is false); AValue stays false and the answer is false for anything else.
bool TryReadBooleanText(const std::string& AText, bool& AValue);

} // namespace OrvoStore
