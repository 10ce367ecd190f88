#pragma once
// Writes a setup package description (the XML the download server publishes next to a release,
// read back by TFilesDispatcher) for the maker's tool. Pure text work; any thread.
#include "Descriptor/AppSetupList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvoStore {

// An offline package carries its signed description as "DataFiles/Package.info" (and ".sig").
inline constexpr const char* OfflinePackageDescriptionName = "Package.info";

struct TDescribedDataFile {
    std::string Name;       // data file name (TAppInfo::NameDataFile)
    std::int64_t BytesSize = 0;
    std::string HashSha256; // lower-case hexadecimal
    std::string Path;       // path on the download server, with a leading "/"
};

struct TPackageDescription {
    std::string Nome;        // master Nome + "_" + release: what the program expects
    bool InstallByData = true;
    bool UpdateByData = false;
    std::vector<TDescribedDataFile> DataFiles;
};

// The data files a package of this setup list holds, in install order: every application of
// the list (each setup and its dependencies) once, by data file name.
std::vector<std::string> PackageDataFileNames(const TAppSetupList& ASetups);
// "<master Nome>_<release>".
std::string PackageDescriptionNome(const TAppSetupList& ASetups);
// Where the program looks for the description, below the download base:
// "/OrvoStore/Info/" + program + "/" + major version + "/" + family key + "/" + release + ".info".
std::string PackageDescriptionPath(const TAppSetupList& ASetups);
// The XML document (UTF-8, with declaration); names and paths are escaped.
std::string WritePackageDescriptionXml(const TPackageDescription& ADescription);

} // namespace OrvoStore
