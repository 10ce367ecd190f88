/*
 * Wraps the Subversion client library. The constructor builds a client context from a private
 * configuration folder below the library folder: credential storage is refused, the proxy and
 * certificate authorities are applied in memory, prompt providers answer with the engine's user
 * name and password, and C callbacks are bound to this object. Each operation goes through
 * RunOperation, which resets the cancel, error and stall state, runs the library call in a scratch
 * pool, turns a returned error or a kept handler exception into a C++ exception, and reports it
 * through OnCancel. The callbacks feed the stall watch, which stops a silent or too slow transfer
 * through the library's cancel function.
 */
#include "Transfer/SvnEngine.h"

#include "Transfer/PlainHttpServers.h"
#include "Transfer/SvnConfigFile.h"
#include "Transfer/SvnError.h"
#include "Utils/CancelHelpers.h"

#include <svn_auth.h>
#include <svn_client.h>
#include <svn_config.h>
#include <svn_dirent_uri.h>
#include <svn_hash.h>
#include <svn_path.h>
#include <svn_ra.h>
#include <svn_wc.h>

#include <apr_strings.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

namespace OrvoStore {
namespace {

// Names of svn_wc_notify_action_t, in the library's order.
constexpr std::array<const char*, 86> ActionNames = {
    "add", "copy", "delete", "restore", "revert", "failed_revert", "resolved", "skip",
    "update_delete", "update_add", "update_update", "update_completed", "update_external",
    "status_completed", "status_external", "commit_modified", "commit_added", "commit_deleted",
    "commit_replaced", "commit_postfix_txdelta", "blame_revision", "locked", "unlocked",
    "failed_lock", "failed_unlock", "exists", "changelist_set", "changelist_clear",
    "changelist_moved", "merge_begin", "foreign_merge_begin", "update_replace", "property_added",
    "property_modified", "property_deleted", "property_deleted_nonexistent", "revprop_set",
    "revprop_deleted", "merge_completed", "tree_conflict", "failed_external", "update_started",
    "update_skip_obstruction", "update_skip_working_only", "update_skip_access_denied",
    "update_external_removed", "update_shadowed_add", "update_shadowed_update",
    "update_shadowed_delete", "merge_record_info", "upgraded_path", "merge_record_info_begin",
    "merge_elide_info", "patch", "patch_applied_hunk", "patch_rejected_hunk",
    "patch_hunk_already_applied", "commit_copied", "commit_copied_replaced", "url_redirect",
    "path_nonexistent", "exclude", "failed_conflict", "failed_missing", "failed_out_of_date",
    "failed_no_parent", "failed_locked", "failed_forbidden_by_server", "skip_conflicted",
    "update_broken_lock", "failed_obstruction", "conflict_resolver_starting",
    "conflict_resolver_done", "left_local_modifications", "foreign_copy_begin", "move_broken",
    "cleanup_external", "failed_requires_target", "info_external", "commit_finalizing",
    "resolved_text", "resolved_prop", "resolved_tree", "begin_search_tree_conflict_details",
    "tree_conflict_details_progress", "end_search_tree_conflict_details",
};
// Ties the table's length to the library's last notify action, so a library whose enumeration
// differs fails to compile instead of naming actions wrongly.
static_assert(ActionNames.size() == svn_wc_notify_end_search_tree_conflict_details + 1);
// Notify resets the byte counters on these two actions, so their numbering is checked at compile
// time too.
static_assert(svn_wc_notify_update_started == 41 && svn_wc_notify_update_completed == 11);

// How often the prompt providers may answer before the library gives up: wrong credentials
// end in an authentication error, never in an endless loop.
constexpr int PromptRetryLimit = 3;

svn_opt_revision_t RevisionOrHead(int revision)
{
    svn_opt_revision_t r{};
    // Zero and negative numbers both mean HEAD here; Checkout(0), for example, fetches the latest
    // revision.
    if (revision <= 0) {
        r.kind = svn_opt_revision_head;
    } else {
        r.kind = svn_opt_revision_number;
        r.value.number = revision;
    }
    return r;
}

// For comparisons revision 0 (the empty repository) is a real revision; only a negative number
// means HEAD.
svn_opt_revision_t RevisionNumber(int revision)
{
    // -1 becomes HEAD, while 0 stays revision 0.
    if (revision < 0)
        return RevisionOrHead(revision);
    svn_opt_revision_t r{};
    r.kind = svn_opt_revision_number;
    r.value.number = revision;
    return r;
}

// ASCII upper case; repository URLs are compared this way (canonical URLs escape other bytes).
std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string WithTrailingSlash(std::string s)
{
    // Guarantees one trailing slash, so the configuration folder can be formed by appending:
    // "C:/svn" becomes "C:/svn/".
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

std::string StalledText(std::chrono::milliseconds ALimit)
{
    // The seconds are truncated, so a 1500 ms test limit is shown as 1.
    return "Nessun dato ricevuto dal server da " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ALimit).count()) + " secondi";
}

std::string SlowText(std::chrono::milliseconds ALimit)
{
    return "Il server ha inviato meno di " + std::to_string(MinimumTransferRate) + " byte al secondo negli ultimi " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ALimit).count()) + " secondi";
}

const char* CanonicalUrl(const std::string& url, apr_pool_t* pool)
{
    // Input that is not a URL, such as a local path, is rejected before it reaches the library's
    // canonicalizer.
    if (!svn_path_is_url(url.c_str()))
        throw EAcException("Indirizzo del repository non valido: " + url);
    return svn_uri_canonicalize(url.c_str(), pool);
}

} // namespace

// The C callbacks handed to the library. None lets a C++ exception cross the library: an
// exception of an event handler is kept and raised again once the library call has returned.
struct TSvnEngine::TCallbacks {
    static svn_error_t* CancelledError()
    {
        // The error the library carries out of the operation. ReportError later tells this
        // cancellation apart from real failures.
        return svn_error_create(SVN_ERR_CANCELLED, nullptr, "Operazione annullata");
    }

    static void KeepHandlerError(TSvnEngine* self) noexcept
    {
        // Only the first exception is kept. Setting FCancelRequested makes every later callback
        // return at once, and Cancel then stops the operation.
        if (!self->FHandlerError)
            self->FHandlerError = std::current_exception();
        self->FCancelRequested = true;
    }

    // Asks the owner; true when it wants to stop.
    static bool AskOwner(TSvnEngine* self)
    {
        if (!self->OnCancel)
            return false;
        bool cancel = self->FCancelRequested;
        TOpCancel op = TOpCancel::opcNone;
        self->OnCancel(cancel, op, nullptr);
        return cancel;
    }

    static svn_error_t* Cancel(void* baton)
    {
        auto* self = static_cast<TSvnEngine*>(baton);
        // Once a stop has been requested, every later call answers cancelled without asking the
        // owner again.
        if (self->FCancelRequested)
            return CancelledError();
        // The library asks here several times a second, also while it waits for the server.
        if (self->FStall.Stalled()) {
            self->FStalled = true;
            self->FStalledSlow = self->FStall.TooSlow();
            self->FCancelRequested = true;
            return CancelledError();
        }
        try {
            if (AskOwner(self)) {
                self->FCancelRequested = true;
                return CancelledError();
            }
        } catch (...) {
            KeepHandlerError(self);
            return CancelledError();
        }
        return SVN_NO_ERROR;
    }

    static void Notify(void* baton, const svn_wc_notify_t* notify, apr_pool_t*)
    {
        auto* self = static_cast<TSvnEngine*>(baton);
        // After a cancellation, no further progress is reported and the stall watch is not fed.
        if (self->FCancelRequested)
            return;
        // Any notification is progress for the stall watch even without bytes, though it counts
        // only once the watch is armed.
        self->FStall.Activity();
        try {
            if (AskOwner(self)) {
                // The library checks its cancel handler right after; it then stops.
                self->FCancelRequested = true;
                return;
            }
            // At the start and end of an update, the byte counters restart from zero, so each
            // report's ByteMove covers only the bytes since the previous notification. Totals of
            // 1000 and then 4000 give moves of 1000 and then 3000.
            if (notify->action == svn_wc_notify_update_started ||
                notify->action == svn_wc_notify_update_completed) {
                self->FProgress = 0;
                self->FInProgress = 0;
            }
            if (!self->OnProgress)
                return;
            TProgressInfo info;
            // For notifications without a local path the URL is used, and an empty text when
            // neither exists.
            info.Path = notify->path ? notify->path : (notify->url ? notify->url : "");
            info.FileInfo = NotifyText(info.Path, notify->action);
            info.IsDir = notify->kind == svn_node_dir;
            info.Action = notify->action;
            info.ByteMove = self->FInProgress - self->FProgress;
            self->FProgress = self->FInProgress;
            self->OnProgress(info);
        } catch (...) {
            KeepHandlerError(self);
        }
    }

    static void Progress(apr_off_t progress, apr_off_t /*total*/, void* baton, apr_pool_t*)
    {
        auto* self = static_cast<TSvnEngine*>(baton);
        self->FInProgress = progress;
        // Any positive total marks that the server was reached; RunOperation then notes a server
        // answer.
        self->FSawTraffic = self->FSawTraffic || progress > 0;
        self->FStall.Bytes(progress);
        // Once a handler has failed, OnBytes is no longer called, so at most one exception is
        // kept.
        if (!self->OnBytes || self->FHandlerError)
            return;
        try {
            self->OnBytes(self->FInProgress);
        } catch (...) {
            KeepHandlerError(self);
        }
    }

    static svn_error_t* ListEntry(void* baton, const char* path, const svn_dirent_t* dirent,
                                  const svn_lock_t*, const char*, const char*, const char*,
                                  apr_pool_t*)
    {
        auto* self = static_cast<TSvnEngine*>(baton);
        // Each listed entry checks for cancellation, and that check also runs the stall watch.
        if (svn_error_t* err = Cancel(baton))
            return err;
        if (!self->OnProgress)
            return SVN_NO_ERROR;
        try {
            TProgressInfo info;
            info.Path = path;
            info.FileInfo = path;
            info.IsDir = dirent->kind == svn_node_dir;
            // Folders have no size of their own (the library marks it invalid).
            info.ByteMove = (info.IsDir || dirent->size == SVN_INVALID_FILESIZE) ? 0 : dirent->size;
            self->OnProgress(info);
        } catch (...) {
            KeepHandlerError(self);
            return CancelledError();
        }
        return SVN_NO_ERROR;
    }

    // Every conflict is settled with the repository's version in full. Tree conflicts have no
    // such choice in the library; they stay recorded (postponed).
    static svn_error_t* Conflict(svn_wc_conflict_result_t** result,
                                 const svn_wc_conflict_description2_t* description, void*,
                                 apr_pool_t* resultPool, apr_pool_t*)
    {
        const auto choice = description->kind == svn_wc_conflict_kind_tree
                                ? svn_wc_conflict_choose_postpone
                                : svn_wc_conflict_choose_theirs_full;
        *result = svn_wc_create_conflict_result(choice, nullptr, resultPool);
        return SVN_NO_ERROR;
    }

    static svn_error_t* SimplePrompt(svn_auth_cred_simple_t** cred, void* baton, const char*,
                                     const char*, svn_boolean_t, apr_pool_t* pool)
    {
        auto* self = static_cast<TSvnEngine*>(baton);
        // The credentials are allocated in the pool the library passes. may_save FALSE keeps the
        // library from storing them.
        auto* c = static_cast<svn_auth_cred_simple_t*>(apr_pcalloc(pool, sizeof(svn_auth_cred_simple_t)));
        c->username = apr_pstrdup(pool, self->FUserName.c_str());
        c->password = apr_pstrdup(pool, self->FPassword.c_str());
        c->may_save = FALSE;
        *cred = c;
        return SVN_NO_ERROR;
    }

    static svn_error_t* UsernamePrompt(svn_auth_cred_username_t** cred, void* baton, const char*,
                                       svn_boolean_t, apr_pool_t* pool)
    {
        auto* self = static_cast<TSvnEngine*>(baton);
        auto* c = static_cast<svn_auth_cred_username_t*>(apr_pcalloc(pool, sizeof(svn_auth_cred_username_t)));
        c->username = apr_pstrdup(pool, self->FUserName.c_str());
        c->may_save = FALSE;
        *cred = c;
        return SVN_NO_ERROR;
    }

    // Reached only when the certificate failed verification: refuse it (no credentials).
    static svn_error_t* ServerTrustPrompt(svn_auth_cred_ssl_server_trust_t** cred, void*,
                                          const char*, apr_uint32_t failures,
                                          const svn_auth_ssl_server_cert_info_t*, svn_boolean_t,
                                          apr_pool_t* pool)
    {
        *cred = nullptr;
        // The certificate is accepted only when no failure is flagged. Any failure leaves *cred
        // null, which refuses the certificate.
        if (failures == 0) {
            auto* c = static_cast<svn_auth_cred_ssl_server_trust_t*>(
                apr_pcalloc(pool, sizeof(svn_auth_cred_ssl_server_trust_t)));
            c->may_save = FALSE;
            c->accepted_failures = 0;
            *cred = c;
        }
        return SVN_NO_ERROR;
    }

    static svn_error_t* ClientCertPrompt(svn_auth_cred_ssl_client_cert_t** cred, void*, const char*,
                                         svn_boolean_t, apr_pool_t*)
    {
        *cred = nullptr;
        // A client certificate is never offered.
        return SVN_NO_ERROR;
    }

    static svn_error_t* ClientCertPwPrompt(svn_auth_cred_ssl_client_cert_pw_t** cred, void*,
                                           const char*, svn_boolean_t, apr_pool_t*)
    {
        *cred = nullptr;
        return SVN_NO_ERROR;
    }
};

namespace {

// Nothing of the credentials ever reaches the disk.
void RefuseCredentialStores(svn_config_t* AConfig)
{
    if (!AConfig)
        return;
    // The same refusals are set in both the global and the auth section.
    svn_config_set(AConfig, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_STORE_PASSWORDS, "no");
    svn_config_set(AConfig, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_STORE_PLAINTEXT_PASSWORDS, "no");
    svn_config_set(AConfig, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_STORE_AUTH_CREDS, "no");
    svn_config_set(AConfig, SVN_CONFIG_SECTION_AUTH, SVN_CONFIG_OPTION_STORE_PASSWORDS, "no");
    svn_config_set(AConfig, SVN_CONFIG_SECTION_AUTH, SVN_CONFIG_OPTION_STORE_AUTH_CREDS, "no");
    // An empty list of password stores names none.
    svn_config_set(AConfig, SVN_CONFIG_SECTION_AUTH, SVN_CONFIG_OPTION_PASSWORD_STORES, "");
}

// The proxy, the extra certificate authorities and the system's trusted ones, in memory.
void ApplyServerSettings(svn_config_t* AServers, const TConfigProxy& AProxy, const std::string& ACaFile)
{
    if (!AServers)
        return;
    // The proxy options are set only when the engine has a proxy; otherwise the file's values are
    // left as loaded.
    if (AProxy.ExistProxy) {
        svn_config_set(AServers, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_HTTP_PROXY_HOST, AProxy.Host.c_str());
        svn_config_set(AServers, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_HTTP_PROXY_PORT, AProxy.Port.c_str());
        svn_config_set(AServers, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_HTTP_PROXY_USERNAME, AProxy.Username.c_str());
        svn_config_set(AServers, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_HTTP_PROXY_PASSWORD, AProxy.Password.c_str());
    }
    if (!ACaFile.empty()) {
        const char* existing = nullptr;
        svn_config_get(AServers, &existing, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_SSL_AUTHORITY_FILES, nullptr);
        // Appends to authority files already configured, separated by ';'. An existing "a.pem" and
        // an ACaFile of "b.pem" give "a.pem;b.pem".
        const std::string files = (existing && *existing) ? std::string(existing) + ";" + ACaFile : ACaFile;
        svn_config_set(AServers, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_SSL_AUTHORITY_FILES, files.c_str());
    }
    // The system's trusted authorities are enabled in every case.
    svn_config_set(AServers, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_SSL_TRUST_DEFAULT_CA, "yes");
}

// The client's configuration: the private folder's files (made with defaults when missing),
// then the settings of this engine over them.
apr_hash_t* LoadClientConfig(const std::string& AConfigDir, const char* AConfigDirInternal, const TConfigProxy& AProxy,
                             const std::string& ACaFile, apr_pool_t* APool)
{
    std::error_code ec;
    // A failure here is not raised. Creating the folder first lets svn_config_ensure write its
    // default files into it.
    std::filesystem::create_directories(AConfigDir, ec);
    ThrowIfSvnError(svn_config_ensure(AConfigDirInternal, APool));
    if (AProxy.ExistProxy) {
        try {
            // AConfigDir ends in '/', as the constructor passes FConfigDir, so appending the
            // category name gives the servers file's path.
            const std::string servers = AConfigDir + SVN_CONFIG_CATEGORY_SERVERS;
            // The time-out is written to disk before the files are loaded, so the loaded
            // configuration carries it. It is written only with a proxy and only when the file
            // already exists.
            if (std::filesystem::exists(servers))
                WriteSvnConfigValue(servers, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_HTTP_TIMEOUT, "30");
        } catch (...) {
            // The time-out is a refinement; the client works without it.
        }
    }
    apr_hash_t* config = nullptr;
    // Loaded after the edit above, so the time-out is included.
    ThrowIfSvnError(svn_config_get_config(&config, AConfigDirInternal, APool));
    svn_config_t* servers = static_cast<svn_config_t*>(svn_hash_gets(config, SVN_CONFIG_CATEGORY_SERVERS));
    svn_config_t* cfg = static_cast<svn_config_t*>(svn_hash_gets(config, SVN_CONFIG_CATEGORY_CONFIG));
    RefuseCredentialStores(servers);
    RefuseCredentialStores(cfg);
    ApplyServerSettings(servers, AProxy, ACaFile);
    return config;
}

} // namespace

TSvnEngine::TSvnEngine(const std::string& ASvnDllDir, const std::string& AUserName,
                       const std::string& APassword, const std::string& AServerSvn,
                       const std::string& AWorkinCopy, const TConfigProxy& AConfigProxy,
                       const std::string& ACaFile)
    : FSvnDllDir(WithTrailingSlash(ASvnDllDir)),
      FConfigDir(FSvnDllDir + ".config/"),
      FUserName(AUserName),
      FPassword(APassword),
      FServerSvn(AServerSvn),
      FWorkinCopy(AWorkinCopy),
      FConfigProxy(AConfigProxy)
{
    apr_pool_t* pool = FPool;
    // The library expects paths in its internal style.
    const char* configDir = svn_dirent_internal_style(FConfigDir.c_str(), pool);
    apr_hash_t* config = LoadClientConfig(FConfigDir, configDir, FConfigProxy, ACaFile, pool);
    // Every callback below gets this object as its baton, so each one reaches the engine that owns
    // the context.
    ThrowIfSvnError(svn_client_create_context2(&FSvnClient, config, pool));
    FSvnClient->auth_baton = OpenAuthentication(configDir, pool);
    FSvnClient->cancel_func = TCallbacks::Cancel;
    FSvnClient->cancel_baton = this;
    FSvnClient->notify_func2 = TCallbacks::Notify;
    FSvnClient->notify_baton2 = this;
    FSvnClient->progress_func = TCallbacks::Progress;
    FSvnClient->progress_baton = this;
    FSvnClient->conflict_func2 = TCallbacks::Conflict;
    FSvnClient->conflict_baton2 = this;
}

svn_auth_baton_t* TSvnEngine::OpenAuthentication(const char* AConfigDir, apr_pool_t* APool)
{
    // Providers are consulted in the order pushed: user name and password, user name, server
    // certificate trust, client certificate, client certificate password.
    apr_array_header_t* providers = apr_array_make(APool, 5, sizeof(svn_auth_provider_object_t*));
    svn_auth_provider_object_t* provider = nullptr;
    svn_auth_get_simple_prompt_provider(&provider, TCallbacks::SimplePrompt, this, PromptRetryLimit, APool);
    APR_ARRAY_PUSH(providers, svn_auth_provider_object_t*) = provider;
    svn_auth_get_username_prompt_provider(&provider, TCallbacks::UsernamePrompt, this, PromptRetryLimit, APool);
    APR_ARRAY_PUSH(providers, svn_auth_provider_object_t*) = provider;
    svn_auth_get_ssl_server_trust_prompt_provider(&provider, TCallbacks::ServerTrustPrompt, this, APool);
    APR_ARRAY_PUSH(providers, svn_auth_provider_object_t*) = provider;
    svn_auth_get_ssl_client_cert_prompt_provider(&provider, TCallbacks::ClientCertPrompt, this, PromptRetryLimit, APool);
    APR_ARRAY_PUSH(providers, svn_auth_provider_object_t*) = provider;
    svn_auth_get_ssl_client_cert_pw_prompt_provider(&provider, TCallbacks::ClientCertPwPrompt, this, PromptRetryLimit,
                                                    APool);
    APR_ARRAY_PUSH(providers, svn_auth_provider_object_t*) = provider;
    svn_auth_baton_t* auth = nullptr;
    svn_auth_open(&auth, providers, APool);
    // Turns off the library's credential cache and password saving for this baton.
    svn_auth_set_parameter(auth, SVN_AUTH_PARAM_NO_AUTH_CACHE, "");
    svn_auth_set_parameter(auth, SVN_AUTH_PARAM_DONT_STORE_PASSWORDS, "");
    svn_auth_set_parameter(auth, SVN_AUTH_PARAM_CONFIG_DIR, AConfigDir);
    // Defaults are set only when a user name exists; the library tries them before the prompt
    // providers.
    if (!FUserName.empty()) {
        svn_auth_set_parameter(auth, SVN_AUTH_PARAM_DEFAULT_USERNAME, apr_pstrdup(APool, FUserName.c_str()));
        svn_auth_set_parameter(auth, SVN_AUTH_PARAM_DEFAULT_PASSWORD, apr_pstrdup(APool, FPassword.c_str()));
    }
    return auth;
}

TSvnEngine::~TSvnEngine() = default;

std::string TSvnEngine::ActionName(int AAction)
{
    // An action beyond the table gets a numbered name such as "action_90".
    if (AAction >= 0 && static_cast<std::size_t>(AAction) < ActionNames.size())
        return ActionNames[static_cast<std::size_t>(AAction)];
    return "action_" + std::to_string(AAction);
}

std::string TSvnEngine::NotifyText(const std::string& APath, int AAction)
{
    std::string path = APath;
    // Trailing slashes are trimmed but a lone "/" is kept: "a/b//" gives "a/b - [add]".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path + " - [" + ActionName(AAction) + "]";
}

void TSvnEngine::ResetProgress() noexcept
{
    FProgress = 0;
    FInProgress = 0;
}

std::string TSvnEngine::Abspath(apr_pool_t* pool) const
{
    const char* abs = nullptr;
    ThrowIfSvnError(svn_dirent_get_absolute(&abs, svn_dirent_internal_style(FWorkinCopy.c_str(), pool), pool));
    return abs;
}

void TSvnEngine::ThrowPending(svn_error_t* err)
{
    // A handler's exception takes precedence over the library's error, which then is usually the
    // cancellation the exception caused; that error is cleared.
    if (FHandlerError) {
        svn_error_clear(err);
        std::exception_ptr pending = FHandlerError;
        FHandlerError = nullptr;
        std::rethrow_exception(pending);
    }
    ThrowIfSvnError(err);
}

template <class TBody>
bool TSvnEngine::RunOperation(TBody&& body, TStallStart AStall, bool resetProgress)
{
    // Each operation starts with a clean cancel, error, stall and traffic state, and the stall
    // watch starts as the caller asks.
    FCancelRequested = false;
    FHandlerError = nullptr;
    FStall.Start(AStall);
    FStalled = false;
    FSawTraffic = false;
    bool ok = false;
    try {
        // A scratch pool made from FPool for this one call.
        TSvnPool scratch(FPool.Get());
        ThrowPending(body(scratch.Get()));
        ok = true;
        // A server answer is noted only when bytes actually came.
        if (FSawTraffic)
            NoteServerAnswer();
    } catch (const std::exception& e) {
        // Every failure reaches OnCancel here, including one raised before the library was called
        // (an invalid URL, for example), and the method answers false.
        ReportError(e);
    }
    // WCMaxRevision passes false, so the byte counters of a surrounding step survive its status
    // check.
    if (resetProgress)
        ResetProgress();
    return ok;
}

void TSvnEngine::NoteServerAnswer() const
{
    // Through a proxy the answer may be the proxy's, and https takes another way there.
    if (!FConfigProxy.ExistProxy)
        NotePlainHttpAnswer(FServerSvn);
}

void TSvnEngine::ReportError(const std::exception& E)
{
    int code = 0;
    // Only library errors carry a code; any other exception is reported with code 0 as a plain
    // error.
    if (const auto* svnError = dynamic_cast<const ESvnError*>(&E)) {
        if (ShowsPlainHttpAnswer(*svnError))
            NoteServerAnswer();
        // A cancellation caused by the stall watch becomes a connection time-out carrying the
        // silence or slow-rate message.
        if (svnError->IsCancelled() && FStalled) {
            const EAcException stalled(FStalledSlow ? SlowText(FStall.Limit()) : StalledText(FStall.Limit()),
                                       CodErrorTransferStalled);
            CancelWith(&stalled, TOpCancel::opcConnectionTimedOut, OnCancel);
            return;
        }
        if (svnError->IsCancelled())
            return; // the owner asked for it and already knows
        code = svnError->ErrorCode();
    }
    // Connection errors are reported as timed-out connections; everything else is reported as an
    // error.
    const TOpCancel op = IsConnectionError(code) ? TOpCancel::opcConnectionTimedOut : TOpCancel::opcError;
    CancelWith(&E, op, OnCancel);
}

bool TSvnEngine::Checkout(int ARevision)
{
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const svn_opt_revision_t rev = RevisionOrHead(ARevision);
        const std::string path = Abspath(pool);
        const char* url = CanonicalUrl(FServerSvn, pool);
        svn_error_t* err = svn_client_checkout3(nullptr, url, path.c_str(), &rev, &rev, svn_depth_infinity,
                                                FALSE, FALSE, FSvnClient, pool);
        // An interrupted checkout (cancelled, or its process died) leaves the cache working copy
        // locked with work still queued. The cache belongs to this setup alone, so finish that
        // work and continue where the checkout stopped.
        if (err && !FCancelRequested && svn_error_find_cause(err, SVN_ERR_WC_LOCKED)) {
            // Retried only once, and only when the checkout failed on a lock and no stop was
            // requested.
            svn_error_clear(err);
            // The cleanup runs with lock breaking enabled. Its own error ends the operation
            // through SVN_ERR.
            SVN_ERR(svn_client_cleanup2(path.c_str(), TRUE, FALSE, FALSE, FALSE, FALSE, FSvnClient, pool));
            err = svn_client_checkout3(nullptr, url, path.c_str(), &rev, &rev, svn_depth_infinity, FALSE,
                                       FALSE, FSvnClient, pool);
        }
        return err;
    }, TStallStart::Now);
}

bool TSvnEngine::Update(int ARevision)
{
    if (!IsWCVersioned())
        return false;
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const svn_opt_revision_t rev = RevisionOrHead(ARevision);
        const std::string path = Abspath(pool);
        const char* wcUrl = nullptr;
        SVN_ERR(svn_client_url_from_path2(&wcUrl, path.c_str(), FSvnClient, pool, pool));
        const char* url = CanonicalUrl(FServerSvn, pool);
        // URLs are compared in ASCII upper case. The same URL means a plain update; any other URL
        // switches the working copy to the engine's URL.
        if (wcUrl && UpperAscii(wcUrl) == UpperAscii(url)) {
            apr_array_header_t* paths = apr_array_make(pool, 1, sizeof(const char*));
            APR_ARRAY_PUSH(paths, const char*) = apr_pstrdup(pool, path.c_str());
            return svn_client_update4(nullptr, paths, &rev, svn_depth_infinity, FALSE, FALSE, FALSE,
                                      TRUE, FALSE, FSvnClient, pool);
        }
        return svn_client_switch3(nullptr, path.c_str(), url, &rev, &rev, svn_depth_infinity, FALSE,
                                  FALSE, FALSE, TRUE, FSvnClient, pool);
    }, TStallStart::Now);
}

bool TSvnEngine::Repair()
{
    if (!IsWCVersioned())
        return false;
    // Updates to the highest revision already present in the working copy, so every item is
    // brought into line without going to a newer revision.
    const int maxRevision = WCMaxRevision();
    // -2 means the status check failed and was already reported.
    if (maxRevision < 0)
        return false;
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const svn_opt_revision_t rev = RevisionNumber(maxRevision);
        const std::string path = Abspath(pool);
        apr_array_header_t* paths = apr_array_make(pool, 1, sizeof(const char*));
        APR_ARRAY_PUSH(paths, const char*) = apr_pstrdup(pool, path.c_str());
        return svn_client_update4(nullptr, paths, &rev, svn_depth_infinity, FALSE, FALSE, FALSE, TRUE,
                                  FALSE, FSvnClient, pool);
    }, TStallStart::Now);
}

bool TSvnEngine::RevertLocalChanges()
{
    if (!IsWCVersioned())
        return false;
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const std::string path = Abspath(pool);
        apr_array_header_t* paths = apr_array_make(pool, 1, sizeof(const char*));
        APR_ARRAY_PUSH(paths, const char*) = apr_pstrdup(pool, path.c_str());
        // Reverting is local work, so the stall watch waits for traffic.
        return svn_client_revert4(paths, svn_depth_infinity, nullptr, FALSE, FALSE, TRUE, FSvnClient, pool);
    }, TStallStart::OnFirstTraffic);
}

bool TSvnEngine::Cleanup()
{
    // An unversioned folder needs no cleanup, so it counts as success.
    if (!IsWCVersioned())
        return true;
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const std::string path = Abspath(pool);
        // Recorded times are not checked against every working file: the files are restored
        // with the times the database holds, and a walk over all of them costs what a small
        // update costs.
        return svn_client_cleanup2(path.c_str(), TRUE, FALSE, TRUE, TRUE, FALSE, FSvnClient, pool);
    }, TStallStart::OnFirstTraffic);
}

bool TSvnEngine::Upgrade()
{
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const std::string path = Abspath(pool);
        // Upgrade is local work and has no versioned-folder check beforehand.
        return svn_client_upgrade(path.c_str(), FSvnClient, pool);
    }, TStallStart::OnFirstTraffic);
}

bool TSvnEngine::Relocate()
{
    if (!IsWCVersioned())
        return false;
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const std::string path = Abspath(pool);
        const char* wcRoot = nullptr;
        const char* serverRoot = nullptr;
        // Any library error returns through SVN_ERR to RunOperation, which reports it.
        SVN_ERR(svn_client_get_repos_root(&wcRoot, nullptr, path.c_str(), FSvnClient, pool, pool));
        // A working copy that already points at the engine's URL needs no relocation, and the
        // server need not be asked for its root.
        const char* wcUrl = nullptr;
        SVN_ERR(svn_client_url_from_path2(&wcUrl, path.c_str(), FSvnClient, pool, pool));
        if (wcUrl && UpperAscii(wcUrl) == UpperAscii(CanonicalUrl(FServerSvn, pool)))
            return SVN_NO_ERROR;
        // Only now is the server asked, because the working copy's URL differs.
        SVN_ERR(svn_client_get_repos_root(&serverRoot, nullptr, CanonicalUrl(FServerSvn, pool), FSvnClient, pool, pool));
        // A missing root, or roots equal in ASCII upper case, leaves nothing to relocate.
        if (!wcRoot || !serverRoot || UpperAscii(wcRoot) == UpperAscii(serverRoot))
            return SVN_NO_ERROR;
        // Replaces the working copy's root prefix wcRoot with the server's root.
        return svn_client_relocate2(path.c_str(), wcRoot, serverRoot, FALSE, FSvnClient, pool);
    }, TStallStart::Now);
}

bool TSvnEngine::ServerList(int ARevision)
{
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const svn_opt_revision_t rev = RevisionOrHead(ARevision);
        // SVN_DIRENT_ALL requests every entry field, so ListEntry receives the kind and size it
        // reports.
        return svn_client_list4(CanonicalUrl(FServerSvn, pool), &rev, &rev, nullptr, svn_depth_infinity,
                                SVN_DIRENT_ALL, FALSE, FALSE, TCallbacks::ListEntry, this, FSvnClient, pool);
    }, TStallStart::Now);
}

int TSvnEngine::WCMaxRevision()
{
    // -2 stays when the body fails before the status is read.
    svn_revnum_t maxRevision = -2;
    const bool ok = RunOperation(
        [&](apr_pool_t* pool) -> svn_error_t* {
            const std::string path = Abspath(pool);
            svn_wc_revision_status_t* status = nullptr;
            // This call takes the working-copy context rather than the client context, so the
            // cancel function is passed to it directly.
            SVN_ERR(svn_wc_revision_status2(&status, FSvnClient->wc_ctx, path.c_str(), nullptr, FALSE,
                                            TCallbacks::Cancel, this, pool, pool));
            maxRevision = status->max_rev;
            return SVN_NO_ERROR;
        },
        TStallStart::OnFirstTraffic, false);
    return ok ? static_cast<int>(maxRevision) : -2;
}

bool TSvnEngine::DiffSummarize(int ARevision1, int ARevision2, const TSvnDiffSummarizeCallback& ADiffCallback)
{
    // The C callback has a single void* baton, so the engine and the caller's callback travel
    // together in this stack struct, which outlives the library call.
    struct TBaton {
        TSvnEngine* Self;
        const TSvnDiffSummarizeCallback* Callback;
    } baton{this, &ADiffCallback};
    auto entry = [](const svn_client_diff_summarize_t* diff, void* b, apr_pool_t*) -> svn_error_t* {
        auto* bb = static_cast<TBaton*>(b);
        if (svn_error_t* err = TCallbacks::Cancel(bb->Self))
            return err;
        // An empty callback is allowed; every entry still checks for cancellation.
        if (!*bb->Callback)
            return SVN_NO_ERROR;
        try {
            TAdmDiffSummarize item;
            // A null path becomes "", the root of the comparison.
            item.path = diff->path ? diff->path : "";
            item.summarize_kind = static_cast<int>(diff->summarize_kind);
            item.prop_changed = diff->prop_changed != 0;
            item.node_kind = static_cast<int>(diff->node_kind);
            (*bb->Callback)(item);
        } catch (...) {
            TCallbacks::KeepHandlerError(bb->Self);
            return TCallbacks::CancelledError();
        }
        return SVN_NO_ERROR;
    };
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const svn_opt_revision_t rev1 = RevisionNumber(ARevision1);
        const svn_opt_revision_t rev2 = RevisionNumber(ARevision2);
        const char* url = CanonicalUrl(FServerSvn, pool);
        // The same URL on both sides; only the revisions differ.
        return svn_client_diff_summarize2(url, &rev1, url, &rev2, svn_depth_infinity, FALSE, nullptr,
                                          entry, &baton, FSvnClient, pool);
    }, TStallStart::Now);
}

bool TSvnEngine::ChangedPaths(int ARevision1, int ARevision2, const TSvnChangedPathCallback& AChange)
{
    // 0 or less: up to the latest revision, which the server names.
    if (ARevision2 > 0 && ARevision2 <= ARevision1)
        return true;
    struct TBaton {
        TSvnEngine* Self;
        const TSvnChangedPathCallback* Change;
        std::string Prefix; // the URL's path below the repository root, "/"-framed
    } baton{this, &AChange, {}};
    auto receiver = [](void* b, svn_log_entry_t* entry, apr_pool_t* pool) -> svn_error_t* {
        auto* bb = static_cast<TBaton*>(b);
        if (svn_error_t* err = TCallbacks::Cancel(bb->Self))
            return err;
        if (!entry->changed_paths2)
            return SVN_NO_ERROR;
        std::vector<std::pair<std::string, const svn_log_changed_path2_t*>> changes;
        for (apr_hash_index_t* hi = apr_hash_first(pool, entry->changed_paths2); hi; hi = apr_hash_next(hi)) {
            const void* key = nullptr;
            void* value = nullptr;
            apr_hash_this(hi, &key, nullptr, &value);
            const std::string path = static_cast<const char*>(key);
            // Only paths strictly below the prefix pass. With prefix "/app/", the path
            // "/app/a.txt" gives "a.txt", while "/app" itself and "/other/x" are skipped.
            if (path.size() > bb->Prefix.size() && path.compare(0, bb->Prefix.size(), bb->Prefix) == 0)
                changes.emplace_back(path.substr(bb->Prefix.size()), static_cast<const svn_log_changed_path2_t*>(value));
        }
        // The hash yields paths in no fixed order, so they are sorted to reach the callback in
        // byte order within each revision.
        std::sort(changes.begin(), changes.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        try {
            for (const auto& [path, change] : changes)
                (*bb->Change)(path, change->action, static_cast<int>(change->node_kind));
        } catch (...) {
            TCallbacks::KeepHandlerError(bb->Self);
            return TCallbacks::CancelledError();
        }
        return SVN_NO_ERROR;
    };
    return RunOperation([&](apr_pool_t* pool) -> svn_error_t* {
        const char* url = CanonicalUrl(FServerSvn, pool);
        svn_ra_session_t* session = nullptr;
        SVN_ERR(svn_client_open_ra_session2(&session, url, nullptr, FSvnClient, pool, pool));
        const char* below = nullptr;
        SVN_ERR(svn_ra_get_path_relative_to_root(session, &below, url, pool));
        // "app" below the root gives "/app/", and the repository root itself gives "/".
        baton.Prefix = "/" + std::string(below ? below : "");
        if (baton.Prefix.back() != '/')
            baton.Prefix += '/';
        apr_array_header_t* paths = apr_array_make(pool, 1, sizeof(const char*));
        // "" names the session's own URL.
        APR_ARRAY_PUSH(paths, const char*) = "";
        // No revision properties: only the paths are wanted.
        apr_array_header_t* revprops = apr_array_make(pool, 0, sizeof(const char*));
        svn_revnum_t last = ARevision2;
        if (last <= 0)
            SVN_ERR(svn_ra_get_latest_revnum(session, &last, pool));
        // Nothing newer than ARevision1 exists, so there is nothing to report.
        if (last <= ARevision1)
            return SVN_NO_ERROR;
        // The log starts after ARevision1, oldest first. With (10, 0) and a latest revision of 15,
        // revisions 11 to 15 are reported, and each revision's changed paths are requested.
        return svn_ra_get_log2(session, paths, ARevision1 + 1, last, 0, TRUE, FALSE, FALSE, revprops, receiver,
                               &baton, pool);
    }, TStallStart::Now);
}

bool TSvnEngine::CheckConnection(std::string& AInfoError, int& ACodError)
{
    AInfoError.clear();
    ACodError = 0;
    // The same state reset as RunOperation, but here the error goes back to the caller instead of
    // to OnCancel.
    FCancelRequested = false;
    FHandlerError = nullptr;
    FStall.Start(TStallStart::Now);
    FStalled = false;
    try {
        TSvnPool scratch(FPool.Get());
        apr_pool_t* pool = scratch;
        svn_ra_session_t* session = nullptr;
        ThrowPending(svn_client_open_ra_session2(&session, CanonicalUrl(FServerSvn, pool), nullptr,
                                                 FSvnClient, pool, pool));
        svn_revnum_t latest = 0;
        ThrowPending(svn_ra_get_latest_revnum(session, &latest, pool));
        NoteServerAnswer();
        // A repository whose latest revision is 0 counts as a failed check, with an empty message.
        return latest > 0;
    } catch (const ESvnError& e) {
        if (ShowsPlainHttpAnswer(e))
            NoteServerAnswer();
        const bool stalled = e.IsCancelled() && FStalled;
        ACodError = stalled ? CodErrorTransferStalled : e.ErrorCode();
        // The text is the code in brackets followed by the message. A stall that ended the check
        // gets CodErrorTransferStalled and the silence message.
        AInfoError = "[" + std::to_string(ACodError) + "] " + (stalled ? StalledText(FStall.Limit()) : std::string(e.what()));
    } catch (const std::exception& e) {
        // -10 marks failures that are not library errors, such as an invalid URL.
        ACodError = -10;
        AInfoError = e.what();
    }
    // Trailing white space, such as a final line break, is trimmed.
    while (!AInfoError.empty() && std::isspace(static_cast<unsigned char>(AInfoError.back())))
        AInfoError.pop_back();
    return false;
}

bool TSvnEngine::IsWCVersioned()
{
    try {
        TSvnPool scratch(FPool.Get());
        apr_pool_t* pool = scratch;
        const std::string path = Abspath(pool);
        // A missing folder is no working copy, and the library is not asked.
        if (!std::filesystem::is_directory(path))
            return false;
        int format = 0;
        // A library error means no working copy; it is cleared and not reported.
        svn_error_t* err = svn_wc_check_wc2(&format, FSvnClient->wc_ctx, path.c_str(), pool);
        if (err) {
            svn_error_clear(err);
            return false;
        }
        // A format of 0 means the folder is no working copy.
        return format != 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace OrvoStore
