/*
 * Builds setup log records and writes each one as a line in the program's log file. For the
 * reported steps it also queues the record for the setup service. WriteLog is the main path:
 * LogContext picks the run's context, MakeEntry fills a TLogSetup from it, FormatLine turns the
 * record into a "; "-separated line, and AppendLine adds that line to the file under the process
 * mutex and a file lock. The kSteps and sync-operation tables supply the names written in place of
 * codes, and StartLog builds a run's first entry from a system summary.
 */
#include "Session/SetupLog.h"

#include "Descriptor/FloatText.h"
#include "Descriptor/ServiceReportQueue.h"
#include "Descriptor/SetupServiceClient.h"
#include "Platform/SystemInfo.h"
#include "Platform/SystemPaths.h"
#include "Platform/UniqueFd.h"
#include "Session/JobContext.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Utils/DateTime.h"
#include "Utils/Formatting.h"
#include "Utils/LocaleFormat.h"
#include "Utils/SecretMask.h"
#include "Utils/SystemQueries.h"
#include "Base/TextUtils.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace OrvoStore {
namespace {

// One row per step code: the name written to the log and whether WriteLog also queues the entry
// for the setup service.
struct TStepInfo {
    int Code;
    const char* Name;
    bool Reported;
};

// Mirrors the TStepLog enumerators; a code present in the enum but missing here gets an empty name
// and is never reported.
constexpr TStepInfo kSteps[] = {
    {0, "stlgStartSetup", true},          {100, "stlgStartTempCopy", false},
    {200, "stlgInitLg", false},           {300, "stlgRunTempCopy", false},
    {400, "stlgExportLib", false},        {401, "stlgExtractResource", false},
    {450, "stlgExistsWebCD", true},       {451, "stlgExistsWebSetup", true},
    {500, "stlgLoadApps", true},          {600, "stlgAppRun", true},
    {601, "stlgSetProxy", true},          {602, "stlgClearCache", true},
    {610, "stlgRetryRun", true},          {700, "stlgBeginInstall", false},
    {800, "stlgBeginUpdate", false},      {900, "stlgSyncCreateSetupDir", false},
    {1000, "stlgSyncCreateSvnDir", false}, {1001, "stlgSyncLoadDataFile", false},
    {1010, "stlgSyncSvnRepair", false},   {1100, "stlgSvnDownLoad", true},
    {1110, "stlgStartDataDownLoad", true}, {1111, "stlgEndDataDownLoad", true},
    {1200, "stlgSyncSaveSvnDir", false},  {1201, "stlgSyncSaveDataFile", false},
    {1300, "stlgSyncPrepareInstallDir", false}, {1400, "stlgSyncInstalled", false},
    {1410, "stlgSuspended", true},        {1500, "stlgEndInstall", false},
    {1600, "stlgEndUpdate", false},       {1601, "stlgCancelSuspended", true},
    {1610, "stlgCancelSetup", true},      {1620, "stlgInError", true},
    {1630, "stlgCreaSetupOffline", true}, {1700, "stlgEndSetup", true},
};

// Linear search over kSteps; nullptr for any code not in the table, which both lookups below treat
// as unnamed and unreported.
const TStepInfo* FindStep(int code)
{
    for (const auto& s : kSteps)
        if (s.Code == code)
            return &s;
    return nullptr;
}

// Turns each line break into one space so a message stays on one log line: "\r\n" counts as one
// break, and so does a lone "\r" or "\n". For example, "a\r\nb\nc" becomes "a b c".
std::string BlankLineBreaks(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += ' ';
            // Skips the "\n" of a "\r\n" pair, which would otherwise add a second space.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Serialises the appends of this process; the file lock serialises processes.
std::mutex& LogMutex()
{
    static std::mutex m;
    return m;
}

// Appends one line under an exclusive lock, waiting up to two seconds for another writer.
bool AppendLine(const std::string& file, const std::string& line)
{
    // O_APPEND makes each write land at the current end even while another process appends;
    // O_NOFOLLOW refuses a link as the log file itself, and a new file gets mode 0600.
    const Platform::TUniqueFd owner(open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!owner.Valid())
        return false;
    const int fd = owner.Get();
    bool locked = false;
    // Forty non-blocking attempts 50 ms apart give the two-second wait. On time-out nothing is
    // written, and false sends the caller to the fallback file.
    for (int i = 0; i < 40 && !locked; ++i) {
        locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!locked)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool ok = locked;
    if (ok) {
        const std::string data = line + "\r\n";
        std::size_t done = 0;
        // Loops over partial writes and retries on EINTR; an error or a zero-byte write ends with
        // false, possibly after part of the line was written.
        while (ok && done < data.size()) {
            ssize_t n = write(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<std::size_t>(n);
        }
        flock(fd, LOCK_UN);
    }
    return ok;
}

std::string NoBraces(const std::string& guid) { return StripBraces(guid); }

// The run the calling thread logs for: on a job's worker the context of that job, on the main
// thread the start-up values of the moment (kept in AStore).
const TJobContext& LogContext(TJobContext& AStore)
{
    // A worker running a job has its context set for the thread, so Startup(), which is
    // main-thread only, is not touched there.
    if (const TJobContext* context = ThreadJobContext())
        return *context;
    // Any other thread fills AStore from Startup(). The reference returned points into the
    // caller's store, so it is valid only while that variable lives.
    AStore = JobContextOf(Startup());
    return AStore;
}

TLogSetup MakeEntry(const TJobContext& ctx, int step, const std::string& info, const std::string& exceptionText,
                    int codError, int syncOperation, std::uint32_t durata, std::uint32_t durataDwn,
                    std::int64_t bytesDwn)
{
    TLogSetup e;
    e.IdProvider = ctx.MasterApp.IdProvider;
    // Identifiers are written without their braces.
    e.IDLocalMachine = NoBraces(ctx.IdLocalMachine);
    e.IDCurrentUser = NoBraces(ctx.IdCurrentUser);
    e.IdRilascio = ctx.MasterApp.Id_RilascioOrvoStore;
    try {
        e.FileName = ProgramFileName(ctx);
    } catch (...) {
        // A program name that cannot be given leaves the field empty; the record is still written.
    }
    e.Stato = step;
    // Addresses may carry credentials: none reaches the log file or the setup service.
    e.Info = MaskUrlCredentials(Trim(GetStepLogName(step) + " " + info));
    e.AppProgramName = ctx.MasterApp.ProgramName;
    e.AppProgramType = ctx.MasterApp.ProgramType;
    e.AppVersioneStr = ctx.MasterApp.VersioneStr;
    e.AppVersione = ctx.MasterApp.Versione;
    e.AppLngExt = ctx.MasterApp.LngExt;
    e.Nome = ctx.MasterApp.Nome;
    e.Eccezioni = MaskUrlCredentials(exceptionText);
    e.CodError = codError;
    e.VersioneSetup = ctx.VersioneSetup;
    e.TypeSetup = ctx.TypeSetup;
    e.SyncOperation = syncOperation;
    e.Durata = durata;
    e.DurataDwn = durataDwn;
    e.BytesDwn = bytesDwn;
    return e;
}

// Builds one line of 22 fields in a fixed order. localtime_r gives the local day for FormatDate
// and the HH:MM:SS clock; unlike localtime it can be called from several threads.
std::string FormatLine(const TJobContext& ctx, const TLogSetup& e, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    const TDateTime day = EncodeDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                     static_cast<unsigned>(local.tm_mday));
    // The licence identifier comes from the context, not from the entry.
    const std::string fields[] = {
        FormatDate(day) + " " + clock,
        ctx.MasterApp.IDLicenza,
        e.IdProvider,
        e.IDLocalMachine,
        e.IDCurrentUser,
        std::to_string(e.IdRilascio),
        e.FileName,
        e.VersioneSetup,
        GetTypeSetupName(e.TypeSetup),
        e.Info,
        e.AppProgramName,
        e.AppProgramType,
        FormatFloatShortest(e.AppVersione),
        e.AppVersioneStr,
        e.AppLngExt,
        e.Nome,
        GetStepLogName(e.Stato),
        GetSyncOperationName(e.SyncOperation),
        FormatMinutes(e.Durata),
        FormatMinutes(e.DurataDwn) + " Dwn",
        FormatSize(true, e.BytesDwn),
        e.Eccezioni,
    };
    // "; " separates the fields: inside a field (an error message may hold it) it becomes ", ",
    // so every line keeps its fields.
    std::string line = fields[0];
    for (std::size_t i = 1; i < std::size(fields); ++i) {
        std::string field = fields[i];
        // Each "; " inside a field loses its semicolon but keeps its space, so "a; b; c" becomes
        // "a, b, c". The search resumes past the replaced pair, and the first field, the date, is
        // left as it is.
        for (std::size_t at = field.find("; "); at != std::string::npos; at = field.find("; ", at + 2))
            field[at] = ',';
        line += "; " + field;
    }
    return line;
}

} // namespace

std::string GetStepLogName(int code)
{
    const TStepInfo* s = FindStep(code);
    // A code outside the table yields "".
    return s ? s->Name : "";
}

bool IsStepLogReported(int code)
{
    const TStepInfo* s = FindStep(code);
    return s && s->Reported;
}

std::string GetSyncOperationName(int code)
{
    static const std::pair<int, const char*> names[] = {
        {0, "sncopNone"}, {10, "sncopInstall"}, {20, "sncopRepair"},
        {30, "sncopUpdate"}, {40, "sncopUninstall"}, {50, "sncopCreateBoot"}};
    // Linear search; an unlisted code such as 15 gives an empty name.
    for (const auto& [value, name] : names)
        if (value == code)
            return name;
    return {};
}

TLogSetup MakeLogEntry(int step, const std::string& info, const std::string& exceptionText, int codError,
                       int syncOperation, std::uint32_t durata, std::uint32_t durataDwn, std::int64_t bytesDwn)
{
    // The store is a local so that it outlives the reference LogContext returns.
    TJobContext store;
    return MakeEntry(LogContext(store), step, info, exceptionText, codError, syncOperation, durata, durataDwn,
                     bytesDwn);
}

std::string FormatLogLine(const TLogSetup& e, std::time_t when)
{
    TJobContext store;
    return FormatLine(LogContext(store), e, when);
}

void WriteLog(int step, const std::string& info, const std::string& exceptionText, int codError,
              int syncOperation, std::uint32_t durata, std::uint32_t durataDwn, std::int64_t bytesDwn)
{
    try {
        TJobContext store;
        const TJobContext& ctx = LogContext(store);
        // The same entry feeds both the file line and the service report.
        const TLogSetup entry =
            MakeEntry(ctx, step, info, exceptionText, codError, syncOperation, durata, durataDwn, bytesDwn);
        const std::string line = FormatLine(ctx, entry, std::time(nullptr));
        {
            // The mutex covers both the primary and the fallback append, so threads of this
            // process add lines one at a time.
            std::lock_guard<std::mutex> lock(LogMutex());
            // When the primary file cannot be opened, locked or fully written, the line goes to
            // the same name with "2" appended.
            if (!AppendLine(GetLogFile(ctx), line))
                AppendLine(GetFallbackLogFile(ctx), line);
        }
        // Queued after the mutex is released, so the service's time-outs do not hold up other
        // threads' logging. It is queued even when both appends failed.
        if (IsStepLogReported(step))
            QueueServiceReport(entry, ctx.MasterApp.IDLicenza);
    } catch (...) {
        // Logging never raises.
    }
}

void WriteLogError(const std::string& prefix, const std::string& message, int codError, int syncOperation,
                   std::uint32_t durata, std::uint32_t durataDwn, std::int64_t bytesDwn)
{
    // Only the exception text goes through BlankLineBreaks; info is the prefix as given.
    WriteLog(stlgInError, prefix, BlankLineBreaks(prefix + ": " + message), codError, syncOperation, durata,
             durataDwn, bytesDwn);
}

std::string StartLogInfo(const std::string& version)
{
    try {
        TJobContext store;
        const TJobContext& ctx = LogContext(store);
        // Throws when the executable file is missing, and that case ends in the "Errore
        // InfoSystem" text below.
        const auto size = std::filesystem::file_size(ctx.ExecutableFile);
        // E.g. "[tpsetupWeb] - [Setup v.1.8.8.4 size: <size>] - ", then the OS text, " SPK n" when
        // a service pack number is above 0, the bitness, the user kind and possibly " - Usa
        // Proxy".
        std::string info = "[" + GetTypeSetupName(ctx.TypeSetup) + "] - [Setup v." + version +
                           " size: " + FormatSize(true, static_cast<std::int64_t>(size)) + "] - ";
        info += OsVersionText();
        if (ServicePackNumber() > 0)
            info += " SPK " + std::to_string(ServicePackNumber());
        info += Is64BitWindowsText() == "TRUE" ? " 64 bit" : " 32 bit";
        info += Platform::IsAdministrator() ? " Amministratore" : " Utente";
        // A proxy is detected only from these two environment variables.
        if (std::getenv("http_proxy") || std::getenv("https_proxy"))
            info += " - Usa Proxy";
        return info;
    } catch (...) {
        return "Errore InfoSystem";
    }
}

void StartLog(const std::string& version)
{
    // Reads Startup(), so it belongs to the main thread. The temporary copy logs step 100 and any
    // other start logs step 0.
    WriteLog(Startup().CommandLine.IsTempCopy() ? stlgStartTempCopy : stlgStartSetup, StartLogInfo(version));
}

} // namespace OrvoStore
