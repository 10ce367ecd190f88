#include "Apps/AppFailure.h"

#include "Transfer/SvnErrorCodes.h"
#include "Apps/SvnErrorText.h"
#include "Syncronize/ReleaseTrust.h"
#include "Syncronize/StagedRelease.h"
#include "Transfer/SvnError.h"
#include "Base/Exceptions.h"
#include "Base/TextUtils.h"
#include "Utils/XmlText.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace OrvoStore {
namespace {

// One line for the log: CR LF as one blank, and a lone CR or LF (the library's own line breaks)
// as well.
std::string OneLine(std::string text)
{
    ReplaceText(text, "\r\n", " ");
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

} // namespace

bool IsDiskFullCode(int ACodError) { return IsDiskFullErrno(ACodError) || ACodError == SvnCode::WinDiskFull; }

bool IsAuthenticationCode(int ACodError) { return ACodError == CodErrorRepositoryAuth || ACodError == CodErrorProxyAuth; }

std::string ExceptionClassName(const std::exception& AE)
{
    const char* mangled = typeid(AE).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
    const std::size_t at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

namespace {

// The code that names a Subversion failure's cause: the library wraps refused credentials
// (215004 "Authentication failed") and a missing repository, path or revision in "unable to
// connect" (170013), which says nothing of the cause.
int SvnFailureCode(const ESvnError& ASvn, bool AProxyOn)
{
    int code = ASvn.ErrorCode();
    if (!IsConnectionError(code)) {
        if (!AProxyOn && (ASvn.HasCode(SvnCode::AuthnFailed) || ASvn.HasCode(CodErrorRepositoryAuth)))
            code = CodErrorRepositoryAuth;
        for (int cause : {SvnCode::FsPathSyntax, SvnCode::FsNoSuchRevision, SvnCode::FsNotFound,
                          SvnCode::RaIllegalUrl, SvnCode::RaDavPathNotFound})
            if (ASvn.HasCode(cause))
                code = cause;
    }
    // A write that failed for space inside the working copy is wrapped in the working copy's
    // own codes.
    for (int inner : ASvn.Chain())
        if (IsDiskFullCode(inner))
            code = CodErrorDiskFull;
    return code;
}

// The record's code and one-line text of the exception that ended the job.
void RecordException(TFailureRecord& ARecord, const std::exception& AE, bool AProxyOn)
{
    bool codeTaken = false;
    if (const auto* svn = dynamic_cast<const ESvnError*>(&AE)) {
        ARecord.IsSvnError = true;
        ARecord.CodError = SvnFailureCode(*svn, AProxyOn);
        codeTaken = true;
    } else if (const auto* ac = dynamic_cast<const EAcException*>(&AE)) {
        ARecord.CodError = ac->ErrorCode();
        codeTaken = true;
    }
    std::string text = ExceptionClassName(AE);
    if (codeTaken)
        text += " [" + std::to_string(ARecord.CodError) + "] ";
    text += " ";
    text += AE.what();
    ARecord.MsgException = OneLine(text);
}

// A job stopped by an error: what the user reads (in the interface language) and the log keeps
// (in Italian), and whether the cache stays for the next run.
void ExplainStop(TFailureRecord& ARecord, TFailureOutcome& AOutcome, const std::exception* AE)
{
    AOutcome.OpCancel = TOpCancel::opcStop;
    std::string italian = TextErrorStopped;
    ARecord.InfoError = Tr("Job", TextErrorStopped);
    if (IsDiskFullCode(ARecord.CodError)) {
        italian = SvnErrorTextItalian(SvnCode::WinDiskFull) + "\r\n" + TextInstallStopped;
        ARecord.InfoError = SvnErrorText(SvnCode::WinDiskFull) + "\r\n" + Tr("Job", TextInstallStopped);
        AOutcome.KeepCache = true;
    }
    if (const auto* taken = dynamic_cast<const EInstallPlaceTaken*>(AE)) {
        // The cause is the message itself: the user has to move something of theirs.
        italian = FormatText(TextPlaceTaken, {taken->Path()}) + "\r\n" + TextInstallStopped;
        ARecord.InfoError = FormatText(Tr("Job", TextPlaceTaken), {taken->Path()}) + "\r\n" +
                            Tr("Job", TextInstallStopped);
    }
    if (const auto* refused = dynamic_cast<const EReleaseRefused*>(AE)) {
        // The cause is the message itself: what was offered is not what the maker signed.
        italian = std::string(refused->what()) + "\r\n" + TextInstallStopped;
        ARecord.InfoError = refused->Shown() + "\r\n" + Tr("Job", TextInstallStopped);
    }
    // Refused credentials say nothing about what the cache holds: a run the server accepts
    // continues from it.
    if (IsAuthenticationCode(ARecord.CodError))
        AOutcome.KeepCache = true;
    if (ARecord.CodError == -1) {
        italian += std::string("\r\n") + TextClearCacheHint;
        ARecord.InfoError += "\r\n" + Tr("Job", TextClearCacheHint);
    }
    if (Trim(ARecord.MsgException).empty())
        ARecord.MsgException = OneLine(Trim(italian + " " + ARecord.MsgException));
}

} // namespace

TFailureOutcome AnalyseFailure(TFailureRecord& ARecord, TOpCancel AOpCancel, const std::exception* AE,
                               const std::string& ASyncStateName, bool AProxyOn)
{
    ARecord.CodError = -1;
    if (AE)
        RecordException(ARecord, *AE, AProxyOn);

    TFailureOutcome outcome;
    outcome.OpCancel = AOpCancel;
    const auto withText = [&ARecord](const std::string& AText) {
        ARecord.MsgException = OneLine(Trim(AText + " " + ARecord.MsgException));
    };
    // The user reads the texts in the interface language; the log keeps them in Italian.
    switch (AOpCancel) {
    case TOpCancel::opcError:
        ExplainStop(ARecord, outcome, AE);
        break;
    case TOpCancel::opcNoConnected:
        outcome.OpCancel = TOpCancel::opcPause;
        ARecord.CodError = CodErrorNoConnection;
        ARecord.InfoError = Tr("Job", TextNoConnection);
        withText(TextNoConnection);
        break;
    case TOpCancel::opcConnectionTimedOut:
    case TOpCancel::opcConnectionError:
        outcome.OpCancel = TOpCancel::opcPause;
        ARecord.InfoError = Tr("Job", TextConnectionProblem);
        withText(TextConnectionProblem);
        break;
    default:
        break;
    }

    if (!ARecord.MsgException.empty()) {
        ARecord.MsgException = ASyncStateName + " - " + ARecord.MsgException;
        outcome.Log = true;
    }
    return outcome;
}

} // namespace OrvoStore
