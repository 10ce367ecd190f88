#pragma once
// The thin layer between a sync engine and the Subversion client library: one instance is one
// client context bound to one repository URL, one working-copy folder, one pair of credentials
// and one proxy setting. It runs one operation (checkout, update, listing, ...), turns the
// library's notifications into progress records, reports transferred bytes, asks its owner
// through OnCancel whether to stop, and reports every failure through OnCancel instead of
// throwing. A transfer that receives nothing for TransferStallLimit() ends as a lost connection
// (opcConnectionTimedOut, code CodErrorTransferStalled).
//
// Credentials are answered from memory by prompt providers and never written anywhere: no
// credential cache, no password store. Server certificates are verified against the system's
// trusted authorities plus the CA files named by "ssl-authority-files" (the servers file of the
// configuration folder, or the constructor's ACaFile); a certificate with any failure is refused.
//
// Threading: an instance is used by one thread at a time (its job's worker thread); the events
// are called on that thread, from inside the library's callbacks.
#include "Transfer/SvnDiffSummarize.h"
#include "Transfer/SvnPool.h"
#include "Transfer/StallWatch.h"
#include "Utils/ConfigProxy.h"
#include "Utils/ProgressInfo.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

struct svn_client_ctx_t;
struct svn_error_t;
struct svn_auth_baton_t;

namespace OrvoStore {

// Code of a transfer that ended because the server sent nothing for too long.
inline constexpr int CodErrorTransferStalled = -1000;

class TSvnEngine {
public:
    // ASvnDllDir: the folder of the client's run-time files; its ".config" subfolder is the
    // client's private configuration folder (created with default files when missing).
    // ACaFile: optional PEM file of extra trusted certificate authorities.
    // Throws ESvnError when the client context cannot be created.
    TSvnEngine(const std::string& ASvnDllDir, const std::string& AUserName,
               const std::string& APassword, const std::string& AServerSvn,
               const std::string& AWorkinCopy, const TConfigProxy& AConfigProxy,
               const std::string& ACaFile = {});
    ~TSvnEngine();
    TSvnEngine(const TSvnEngine&) = delete;
    TSvnEngine& operator=(const TSvnEngine&) = delete;

    // Revisions of 0 or less mean HEAD for checkout, update, switch and listing.
    bool Checkout(int ARevision);
    bool Update(int ARevision);
    bool Repair();
    // Gives every changed or missing working file its recorded text back from the local copy
    // the administrative folder keeps; asks the server nothing. Only what differs is written.
    bool RevertLocalChanges();
    bool Cleanup();
    bool Upgrade();
    bool Relocate();
    bool ServerList(int ARevision);
    int WCMaxRevision();
    bool DiffSummarize(int ARevision1, int ARevision2, const TSvnDiffSummarizeCallback& ADiffCallback);
    // The paths the revisions after ARevision1 up to ARevision2 changed below the engine's URL,
    // from the repository's log (one request, none per path): AChange is called once per
    // changed path and revision, oldest revision first and paths in byte order within one, with
    // the path relative to the URL ("/"-separated, no leading "/"), the action ('A' added, 'D'
    // deleted, 'M' modified, 'R' replaced) and the node kind (TSvnNodeKind). A folder added as
    // a copy is one path: what it holds is not listed.
    using TSvnChangedPathCallback = std::function<void(const std::string& APath, char AAction, int ANodeKind)>;
    bool ChangedPaths(int ARevision1, int ARevision2, const TSvnChangedPathCallback& AChange);
    bool CheckConnection(std::string& AInfoError, int& ACodError);
    bool IsWCVersioned();

    const std::string& WorkingCopy() const noexcept { return FWorkinCopy; }
    const std::string& ServerSvn() const noexcept { return FServerSvn; }
    // The private configuration folder, ending with "/".
    const std::string& ConfigDir() const noexcept { return FConfigDir; }

    // The display text of a notification: the path without a trailing "/", " - [", the
    // action's name, "]". The same action always gives the same name.
    static std::string NotifyText(const std::string& APath, int AAction);
    // The stable name of a notification action ("update_add", ...).
    static std::string ActionName(int AAction);

    TACstCancelEvent OnCancel;
    TACstBytesEvent OnBytes;
    TACstProgressEvent OnProgress;

private:
    struct TCallbacks;
    friend struct TCallbacks;

    // Runs one library call: clears the cancel state, starts the stall watch as AStall says,
    // turns the returned error (or an exception raised by an event handler) into ReportError and
    // answers whether it succeeded.
    template <class TBody> bool RunOperation(TBody&& body, TStallStart AStall, bool resetProgress = true);
    void ReportError(const std::exception& E);
    // The authentication of the client: credentials answered from memory, never stored.
    svn_auth_baton_t* OpenAuthentication(const char* AConfigDir, apr_pool_t* APool);
    // Records that the server answered plain http (PlainHttpServers.h).
    void NoteServerAnswer() const;
    void ResetProgress() noexcept;
    void ThrowPending(svn_error_t* err);
    std::string Abspath(apr_pool_t* pool) const;

    std::string FSvnDllDir;
    std::string FConfigDir;
    std::string FUserName;
    std::string FPassword;
    std::string FServerSvn;
    std::string FWorkinCopy;
    TConfigProxy FConfigProxy;
    std::int64_t FProgress = 0;
    std::int64_t FInProgress = 0;

    TSvnPool FPool;
    svn_client_ctx_t* FSvnClient = nullptr;
    bool FCancelRequested = false;
    TStallWatch FStall;    // ends a transfer that receives nothing for TransferStallLimit()
    bool FStalled = false; // the last cancellation came from FStall
    bool FStalledSlow = false; // ... because the server sent too little, not nothing
    bool FSawTraffic = false; // the running operation exchanged bytes with the server
    std::exception_ptr FHandlerError; // raised by an event handler inside a library callback
};

} // namespace OrvoStore
