#pragma once
// The setup log: one line per notable step in <log folder>/<master program name>.aclog, and,
// for the reported steps, a report to the setup service when a connection is available.
// Logging never raises. Each line names the run it belongs to: on a job's worker the run of the
// job's context (TJobContextScope), on the main thread the start-up values of the moment; other
// threads do not log. Appending to the file is serialised by one lock in this process and by an
// advisory file lock between processes (both processes of a setup write the same file). Reporting runs on the caller's thread and may block it for the service's
// time-outs.
#include "Descriptor/LogRecords.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace OrvoStore {

// Step codes; the names written to the log are the enumerators' names.
enum TStepLog : std::uint16_t {
    stlgStartSetup = 0, stlgStartTempCopy = 100, stlgInitLg = 200, stlgRunTempCopy = 300,
    stlgExportLib = 400, stlgExtractResource = 401, stlgExistsWebCD = 450, stlgExistsWebSetup = 451,
    stlgLoadApps = 500, stlgAppRun = 600, stlgSetProxy = 601, stlgClearCache = 602, stlgRetryRun = 610,
    stlgBeginInstall = 700, stlgBeginUpdate = 800, stlgSyncCreateSetupDir = 900,
    stlgSyncCreateSvnDir = 1000, stlgSyncLoadDataFile = 1001, stlgSyncSvnRepair = 1010,
    stlgSvnDownLoad = 1100, stlgStartDataDownLoad = 1110, stlgEndDataDownLoad = 1111,
    stlgSyncSaveSvnDir = 1200, stlgSyncSaveDataFile = 1201, stlgSyncPrepareInstallDir = 1300,
    stlgSyncInstalled = 1400, stlgSuspended = 1410, stlgEndInstall = 1500, stlgEndUpdate = 1600,
    stlgCancelSuspended = 1601, stlgCancelSetup = 1610, stlgInError = 1620,
    stlgCreaSetupOffline = 1630, stlgEndSetup = 1700
};

// The step's name ("stlgStartSetup", ...), empty for a code outside the table.
std::string GetStepLogName(int code);
// Whether the step is reported to the setup service.
bool IsStepLogReported(int code);
// "sncopInstall", ... for the operation codes 0..50; empty otherwise.
std::string GetSyncOperationName(int code);

void WriteLog(int step, const std::string& info, const std::string& exceptionText = {}, int codError = 0,
              int syncOperation = 0, std::uint32_t durata = 0, std::uint32_t durataDwn = 0,
              std::int64_t bytesDwn = 0);
// Step 1620 with info = prefix and exception text = prefix + ": " + message, line breaks blanked.
void WriteLogError(const std::string& prefix, const std::string& message, int codError, int syncOperation = 0,
                   std::uint32_t durata = 0, std::uint32_t durataDwn = 0, std::int64_t bytesDwn = 0);
// The first entry of a run: 100 in the temporary copy, 0 otherwise, with the system summary.
void StartLog(const std::string& version);

// Building blocks, exposed for checks.
TLogSetup MakeLogEntry(int step, const std::string& info, const std::string& exceptionText, int codError,
                       int syncOperation, std::uint32_t durata, std::uint32_t durataDwn, std::int64_t bytesDwn);
std::string FormatLogLine(const TLogSetup& entry, std::time_t when);
std::string StartLogInfo(const std::string& version);

} // namespace OrvoStore
