#pragma once
// The records reported to the setup service: one setup-log entry and one download report. Plain
// values, filled by the setup log and copied freely.
#include <cstdint>
#include <string>

namespace OrvoStore {

struct TLogSetup {
    std::string Data;            // not used
    std::string IdProvider;
    std::string IDLocalMachine;  // without braces
    std::string IDCurrentUser;   // without braces
    std::int64_t IdRilascio = 0;
    std::string FileName;
    std::int32_t Stato = 0;      // the step code
    std::string Info;
    std::string AppProgramName;
    std::string AppProgramType;
    std::string AppVersioneStr;
    double AppVersione = 0;
    std::string AppLngExt;
    std::string Nome;
    std::string Eccezioni;
    std::int32_t CodError = 0;
    std::string PostResult;      // not used
    std::string VersioneSetup;
    std::int32_t TypeSetup = 0;
    std::int32_t SyncOperation = 0;
    std::uint32_t Durata = 0;
    std::uint32_t DurataDwn = 0;
    std::int64_t BytesDwn = 0;

    void Clear() { *this = TLogSetup(); }
};

struct TLogDownload {
    std::string IPAddress;
    std::string IdLicenza;
    std::string FileName;
    std::string DataOraDownload;
    std::int64_t ByteSend = -1;
    std::int64_t FileSize = -1;
    std::string DataOraFineDownload;
    std::string Referer;
    std::string UserAgent;

    // Empty texts and -1 for the numbers.
    void Create() { *this = TLogDownload(); }
    // Empty texts and zeros.
    void Clear()
    {
        *this = TLogDownload();
        ByteSend = 0;
        FileSize = 0;
    }
};

} // namespace OrvoStore
