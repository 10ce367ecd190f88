#pragma once
// The status numbers of the Subversion client library (and of the layers below it) that the
// program acts on, by the names the library gives them. Windows numbers (APR's system range
// 720000 + the Windows code) are kept beside their Linux equivalents: state files and logs of the
// original client carry them.
#include <cerrno>

namespace OrvoStore::SvnCode {

// Filesystem (repository) errors.
constexpr int FsPathSyntax = 160005;
constexpr int FsNoSuchRevision = 160006;
constexpr int FsNotFound = 160013;
// Repository access.
constexpr int RaIllegalUrl = 170000;
constexpr int RaNotAuthorized = 170001;
constexpr int RaCannotCreateSession = 170013; // "unable to connect": wraps the real cause
// Repository access over http.
constexpr int RaDavRequestFailed = 175002;
constexpr int RaDavPathNotFound = 175007;
constexpr int RaDavConnTimeout = 175012;
// Authentication.
constexpr int AuthnFailed = 215004;
// The operation was abandoned because the cancel handler asked for it.
constexpr int Cancelled = 200015;
// The http layer (serf numbering): an answer that cannot be read, a compressed body among them.
constexpr int SerfBadResponse = 120106;

// APR's Windows system range and the resolver range of this program (670000 + |EAI_*|).
constexpr int WinDiskFull = 720112;            // ERROR_DISK_FULL
constexpr int WinAddressNotAvailable = 730049; // WSAEADDRNOTAVAIL
constexpr int WinNetworkUnreachable = 730051;  // WSAENETUNREACH
constexpr int WinConnectionRefused = 730061;   // WSAECONNREFUSED
constexpr int WinNoData = 731004;              // WSANO_DATA
constexpr int ResolverNoData = 670005;         // EAI_NODATA
// Their Linux equivalents are plain errno values.
constexpr int AddressNotAvailable = EADDRNOTAVAIL;
constexpr int NetworkUnreachable = ENETUNREACH;
constexpr int ConnectionRefused = ECONNREFUSED;
constexpr int DiskFull = ENOSPC;
constexpr int QuotaExceeded = EDQUOT;

} // namespace OrvoStore::SvnCode
