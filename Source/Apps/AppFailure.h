#pragma once
// How an application job reads an interruption that its sync engine reports: which code and
// texts it keeps for the user and the log, and which kind of interruption it makes of it (a
// connection failure becomes a pause, so the job's state survives; any other failure a stop).
// Pure functions, any thread.
#include "Base/UiText.h"
#include "Transfer/SvnErrorCodes.h"
#include "Utils/Enums.h"

#include <exception>
#include <string>

namespace OrvoStore {

// User texts of the failures (context "Job"): InfoError holds them translated, the logged
// technical text the Italian.
inline constexpr const char* TextErrorStopped =
    TrNoop("Job", "Si è verificato un errore.\r\nInstallazione interrotta!");
// (The console shows its own form of the cache hint, Ui/Console/ConsoleTexts.h.)
inline constexpr const char* TextClearCacheHint =
    TrNoop("Job", "Eseguire \"Elimina la cache\" dal menu strumenti (ALT+X).");
inline constexpr const char* TextNoConnection =
    TrNoop("Job", "Nessuna connessione a internet.\r\nInstallazione interrotta!");
inline constexpr const char* TextConnectionProblem =
    TrNoop("Job", "Problemi con la connessione a internet.\r\nInstallazione interrotta!");
inline constexpr const char* TextInstallStopped = TrNoop("Job", "Installazione interrotta!");
// Something of the user's stands where the new release puts a file or folder; %s: its path.
inline constexpr const char* TextPlaceTaken =
    TrNoop("Job", "\"%s\" non fa parte dell'applicazione e occupa il posto di un suo file o di una sua cartella: "
                  "l'applicazione installata non è stata modificata. Spostarlo o rinominarlo e riprovare.");

// Code of a failure without a connection.
inline constexpr int CodErrorNoConnection = -11;
// The library's "authorization failed": the repository refused the descriptor's credentials.
inline constexpr int CodErrorRepositoryAuth = SvnCode::RaNotAuthorized;
// The library's "authentication failed", as it stays with a proxy on: the proxy's credentials
// (or, through it, the repository's) were refused.
inline constexpr int CodErrorProxyAuth = SvnCode::AuthnFailed;

struct TFailureRecord {
    std::string InfoError;    // text for the user, in the interface language
    std::string MsgException; // technical text, also logged; empty when there is none
    int CodError = 0;         // 0 none, -1 unknown, -11 no connection, else the library's code
    bool IsSvnError = false;
};

// The exception's class name without namespaces ("ESvnError", "runtime_error").
std::string ExceptionClassName(const std::exception& AE);

// Updates the record for an interruption of kind AOpCancel with the exception AE (or none) and
// answers the kind the job keeps: opcError becomes opcStop, the connection kinds become opcPause,
// others stay. ASyncStateName is the engine's state, put in front of the technical text. The
// answer's `Log` is true when the technical text is to be logged.
struct TFailureOutcome {
    TOpCancel OpCancel = TOpCancel::opcNone;
    bool Log = false;
    // A full disk or refused credentials: the job is not done, but its cache and state stay, so
    // that a run with space, or one the server accepts, continues without downloading again.
    bool KeepCache = false;
};

// The codes of a full disk: the system's (ENOSPC 28, EDQUOT 122) and the Windows one (720112).
bool IsDiskFullCode(int ACodError);
inline constexpr int CodErrorDiskFull = SvnCode::DiskFull;
// The codes of refused credentials (CodErrorRepositoryAuth, CodErrorProxyAuth).
bool IsAuthenticationCode(int ACodError);
// AProxyOn: a proxy is switched on. Credentials refused while none is on are the repository's:
// their code becomes CodErrorRepositoryAuth, so that the user is told which password is wrong.
TFailureOutcome AnalyseFailure(TFailureRecord& ARecord, TOpCancel AOpCancel, const std::exception* AE,
                               const std::string& ASyncStateName, bool AProxyOn = false);

} // namespace OrvoStore
