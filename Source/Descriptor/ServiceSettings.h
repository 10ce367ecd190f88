#pragma once
// Where the setup service is and how to log in. Each value comes from the environment when set
// there, else from the shared Config.ini (section SETUP_SERVICE), else the built-in default:
//   ORVOSTORE_SERVICE_BASE      Base       scheme, host and port (optionally a path prefix)
//   ORVOSTORE_SERVICE_USER      User
//   ORVOSTORE_SERVICE_PASSWORD  Password   in Config.ini stored scrambled (ScrambleText)
//   ORVOSTORE_SERVICE_CA_FILE   CaFile     extra certificate authorities for https
// Read on every call, so any thread may call it; nothing is cached.
#include <string>

namespace OrvoStore {

inline constexpr const char* kServiceConfigSection = "SETUP_SERVICE";
inline constexpr const char* kServiceDefaultBase = "http://setup.orvo.it";
inline constexpr const char* kServiceDefaultUser = "OrvoStoreSetupV4";
inline constexpr const char* kServiceApiPath = "/OrvoStoreSetup/REST/v4/";
inline constexpr const char* kServiceUserAgent = "OrvoStoreClient";

struct TServiceSettings {
    std::string Base;
    std::string User;
    std::string Password;
    std::string CaFile;

    static TServiceSettings Load();
    // Base without trailing "/" + "/OrvoStoreSetup/REST/v4/".
    std::string ApiRoot() const;
};

} // namespace OrvoStore
