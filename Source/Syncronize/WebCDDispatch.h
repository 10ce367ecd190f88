#pragma once
// The web-CD dispatch: the setup package description of the master release, fetched once at
// start-up from the download server and kept for the life of the process, the four flags it
// sets, and what the sync engine asks of it (size, digest and address of an application's data
// file). Also the HTTP client every download of the program uses (with the stored proxy
// settings) and the availability test of the download server.
//
// Threading: the fetch runs once during start-up, before any job exists (its download part may
// run on a worker of the start-up while the main thread waits); afterwards the description and
// the flags are only read, from any thread.
// The HTTP helpers run on the caller's thread.
#include "Descriptor/AppInfo.h"
#include "Descriptor/FilesDispatcherData.h"
#include "Transfer/AcHTTPClient.h"
#include "Utils/ConfigProxy.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace OrvoStore {

struct TWebCDFlags {
    bool IsInstallByWebCD = false;   // InstallByDataFiles and ExistsDataFiles
    bool IsUpdateByWebCD = false;    // UpdateByDataFiles and ExistsDataFiles
    bool IsInstallByWebFiles = false; // not IsInstallByWebCD and ExistsSetupFiles
    bool IsUpdateByWebFiles = false;  // not IsUpdateByWebCD and ExistsSetupFiles

    static TWebCDFlags FromOptions(const TDispOptions& AOptions);
};

// The flags of the fetched description (all false before a recognised one was fetched).
const TWebCDFlags& WebCDFlags();
// Not an offline setup and a web-CD flag set; the same for the web files. Any thread (a run has
// the answer in its TJobContext).
bool IsWebCDAvailable(bool AIsSetupOffLine);
bool IsWebFilesAvailable(bool AIsSetupOffLine);
// The description kept by the fetch; null before it ran.
const TFilesDispatcher* PackageDescription();

// The start-up step: downloads the description of the master release (three attempts), and when
// it is the expected one sets the flags and deletes the local copy; logs step 450. Never raises.
// The start-up publishes the flags into its own context. Main thread.
void FetchPackageDescription(const TDatiApp& AMaster, const TConfigProxy& AConfigProxy);

// The same step in three parts, for a start-up that downloads on a worker of its own while its
// windows stay alive. Prepare and Finish run on the main thread; the attempts on any thread, under the job context of the run for the log. AStop, when
// given, may be set from any thread: the running attempt ends within about a second and no
// further one starts. A fetch whose preparation failed (logged, -3001) does nothing further.
struct TPackageDescriptionFetch {
    std::string Name;      // the expected name of the release
    std::string Address;
    std::string LocalFile; // empty when the preparation failed
    std::string LogPrefix; // the master's name, for the log lines of the attempts
    bool FetchSignature = false; // the setup carries keys: "<address>.sig" is fetched too
};
TPackageDescriptionFetch PreparePackageDescriptionFetch(const TDatiApp& AMaster);
void DownloadPackageDescriptionAttempts(const TPackageDescriptionFetch& AFetch, const TConfigProxy& AConfigProxy,
                                        const std::atomic<bool>* AStop);
void FinishPackageDescriptionFetch(const TPackageDescriptionFetch& AFetch);
// Download base + "/OrvoStore/Info/" + program + "/" + major version + "/" + family key + "/" +
// release + ".info", each path part percent-encoded.
std::string PackageDescriptionAddress(const TDatiApp& AMaster);
// Installs ADescription and its flags as the process-wide ones (the fetch does it; tests too).
void SetPackageDescription(std::unique_ptr<TFilesDispatcher> ADescription, const TWebCDFlags& AFlags);

// A resumable HTTP client with the proxy settings when they name a proxy (EConvertError for a
// port that is not a number) and the download server's extra certificate authorities.
std::unique_ptr<TAcHTTPClient> NewHTTPClient(const TConfigProxy& AConfigProxy);

// Of the first listed data file named ADataFileName (letter case ignored): its size (0 when not
// listed or negative), its digest and its path on the server (empty when not listed).
std::int64_t DataFileSize(const std::string& ADataFileName);
std::string DataFileHash(const std::string& ADataFileName);
std::string DataFilePath(const std::string& ADataFileName);
// Download base + the listed path of the application's data file (a "/" put in front when it
// has none); empty when not listed, or when the path holds blanks, control characters, a
// scheme or a "//" authority (it must stay on the download server).
std::string DataFileAddress(const TAppInfo& AAppInfo);

// HEAD of download base + "/OrvoStore/test.txt": true for status 200. ACodError is -10 in every
// case; AInfoError explains a failure. Never raises.
bool DownloadServerTest(const TConfigProxy& AConfigProxy, std::string& AInfoError, int& ACodError);

} // namespace OrvoStore
