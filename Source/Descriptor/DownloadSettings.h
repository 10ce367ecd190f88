#pragma once
// Where the maker's download server is (package descriptions, its availability test file and
// the data files of web packages). Each value comes from the environment when set there, else
// from the shared Config.ini (section DOWNLOAD_SERVER), else the built-in default:
//   ORVOSTORE_DOWNLOAD_BASE     Base     scheme and host (and port), no trailing "/"
//   ORVOSTORE_DOWNLOAD_CA_FILE  CaFile   extra certificate authorities for https
// Read on every call, so any thread may call it; nothing is cached.
#include <string>

namespace OrvoStore {

inline constexpr const char* kDownloadConfigSection = "DOWNLOAD_SERVER";
inline constexpr const char* kDownloadDefaultBase = "https://download.orvo.it";

struct TDownloadSettings {
    std::string Base;   // without trailing "/"
    std::string CaFile;

    static TDownloadSettings Load();
};

} // namespace OrvoStore
