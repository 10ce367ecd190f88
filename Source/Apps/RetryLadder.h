#pragma once
// The retry ladder of an application job: after a Subversion failure, each new failure of the
// same job takes the next corrective step on the Subversion client's configuration (time-out or
// compression, proxy settings, no chunked requests, https, default configuration) and runs the
// operation again; after the last step it shows the error text and gives up, and the next
// failure starts from the first step again.
//
// A failure that no change of the configuration can correct (the repository refusing the
// credentials, a missing repository, path or revision, a full disk) never climbs the ladder: it
// is shown at once as itself. The text shown at the end is
// the one of the failure that started the climb, not of the last step's: the https step speaks
// TLS to a server the descriptor names as plain http, and its own failure says nothing about
// the first cause. The steps after it go back to the descriptor's address. The https step is
// skipped where the server has answered plain http on the port https would use: a plain server
// never completes a TLS handshake, and the probe would only cost the client's time-out.
//
// Threading: asked on the job's worker thread; the host decides where its prompts run.
#include "Utils/Enums.h"

#include <exception>
#include <string>

namespace OrvoStore {

// What the ladder needs from its job.
class IRetryLadderHost {
public:
    virtual ~IRetryLadderHost() = default;
    // The "servers" file of the Subversion configuration folder.
    virtual std::string ServersFile() const = 0;
    virtual std::string SvnConfigDir() const = 0;
    virtual bool ExistProxy() const = 0;
    // Shows the proxy dialog through the manager; false when there is no manager.
    virtual bool AskProxy(int ACodError) = 0;
    virtual std::string SvnURL() const = 0;
    // The server of SvnURL answered plain http in this run, on the port https would use.
    virtual bool PlainHttpAnsweredOnItsPort() const = 0;
    virtual void SetSvnURL(const std::string& AUrl) = 0;
    // "[" + code + "] " + text, titled "ATTENZIONE" with the error icon.
    virtual void ShowError(const std::string& AText) = 0;
    // A log entry with the step stlgRetryRun.
    virtual void LogRetry(const std::string& AInfo) = 0;
    // An exception while correcting: reported as an opcError interruption.
    virtual void ReportError(const std::exception& AE) = 0;
    // NameVers(true, true, true) of the application.
    virtual std::string LadderNameVers() const = 0;
};

// Codes for which the proxy dialog is offered when a proxy is switched on.
bool IsProxyRetryCode(int ACodError);
// Codes of failures the ladder cannot mend (see above).
bool IsBeyondTheLadder(int ACodError);

// What the ladder keeps of a job from one failure to the next.
struct TRetryLadderState {
    TRetryType Last = TRetryType::rtNone; // the last step taken
    int FirstCode = 0;                    // the failure that started the climb
    std::string UrlBeforeHttps;           // the address the https step replaced
};

// One question to the ladder: answers true when a correction was applied and the operation is
// to run again.
bool AskRetryLadder(TRetryLadderState& AState, int ACodError, bool AIsSvnError, IRetryLadderHost& AHost);

} // namespace OrvoStore
