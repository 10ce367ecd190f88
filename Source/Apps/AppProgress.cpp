// The progress of an application job: percentage, amounts, speed and remaining time, from the
// events of its sync engine (worker thread) and the 500 ms speed timer (main thread).
#include "Apps/App.h"

#include "Syncronize/SyncEngine.h"
#include "Utils/Formatting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace OrvoStore {

namespace {

// Interval between two writes of the state file while a transfer runs.
constexpr std::uint32_t StateSaveIntervalMs = 5000;

} // namespace

std::int64_t TApp::FilesCheckoutSize() const
{
    return FDwnSyncOp.load() == TSyncOp::sncopInstall && InDownloading() ? FDwnSize.load() : 0;
}

std::int64_t TApp::FilesUpdateSize() const
{
    return FDwnSyncOp.load() == TSyncOp::sncopUpdate && InDownloading() ? FDwnSize.load() : 0;
}

std::int64_t TApp::FilesSizeDwn() const
{
    if (!InDownloading())
        return 0;
    switch (FDwnSyncOp.load()) {
    case TSyncOp::sncopInstall:
    case TSyncOp::sncopUpdate:
        return FDwnSize.load();
    default:
        return 0;
    }
}

std::int64_t TApp::DwnBytes() const { return InDownloading() ? FDwnBytes.load() : 0; }

std::string TApp::BytesDisplay() const { return FormatMB(BytesValue()); }
std::string TApp::VelocitaDwn() const { return FormatKB(FTimeDwnBytesSec.load()) + "/s"; }

std::string TApp::TempoRimanenteDwn() const
{
    const std::int64_t seconds = FTimeDwnValue.load();
    return seconds > 0 ? FormatDuration(seconds) : std::string();
}

std::string TApp::TempoRimanentePrg() const
{
    const std::int64_t seconds = FTimePrgValue.load();
    return seconds > 0 ? FormatDuration(seconds) : std::string();
}

std::string TApp::StateDetail() const
{
    if (!InDownloading())
        return {};
    const std::int64_t size = DimensioneDwn();
    const std::int64_t done = DwnBytes();
    std::string remaining;
    std::string text;
    if (size < done) {
        remaining = TempoRimanentePrg();
        text = VelocitaDwn();
    } else {
        if (FTimeDwnBytesSec.load() >= 10240)
            remaining = TempoRimanenteDwn();
        text = VelocitaDwn() + " - " + FormatText(Tr("Job", "%s di %s"), {FormatMB(done), FormatMB(size)});
    }
    if (!remaining.empty())
        text += ", " + FormatText(Tr("Job", "%s rimanenti"), {remaining});
    if (FSilentSamples.load() >= SilentSamplesShown)
        text = Tr("Job", TextWaitingForServer) + " - " + text;
    return text;
}

void TApp::ZeroSpeedStatistics()
{
    FSilentSamples = 0;
    FTimeDwnBytes = 0;
    FTimeDwnBytesSec = 0;
    FTimeAverage = 0;
    FValueAvg = 0;
    FTimeDwnBytesAvg = 0;
    FTimeDwnValue = 0;
}

void TApp::ZeroProgressTimeStatistics()
{
    FTimePrgPerc = 0;
    FTimePrgValue = 0;
    FTickStartPrg = 0;
}

// ---- Engine events ----

void TApp::EnginePhase(std::int64_t AMaxSteap, const std::string& AInfo, bool ABeforeSvnSync, bool ACompleteInstall)
{
    NoteEngineState();
    // The transfer is over: the state file now records it, so that a run killed while the
    // installation is completed continues from the cache instead of downloading again.
    if (ACompleteInstall && UsesJobFiles()) {
        SaveState();
        FSyncStateSaved = FSyncStateSeen.load();
    }
    FMaxStep = AMaxSteap;
    // The text and the counters change silently and the new phase is announced once at the end:
    // a front end never sees the new phase's name with the old phase's percentage, nor the
    // reverse.
    if (!AInfo.empty())
        SetText(FStateInfo, AInfo, false);
    const bool resetCounters = !(ABeforeSvnSync && FSyncSuspended);
    if (resetCounters) {
        FnStep = 0;
        FProgressPerc = 0;
        FDwnFilesSize = 0;
        FDwnBytes = 0;
    }
    SetBytesValue(0);
    FOldBytesValue = 0;
    ZeroSpeedStatistics();
    ZeroProgressTimeStatistics();
    if (ABeforeSvnSync) {
        // The engine's operation decides which size this is (an install may have turned into an
        // update); before the engine has one, the job's own.
        TSyncOp op = FSyncEngine->SyncOp();
        if (op == TSyncOp::sncopNone)
            op = FSyncOp == TSyncOp::sncopUpdate ? TSyncOp::sncopUpdate : TSyncOp::sncopInstall;
        FDwnSyncOp = op;
        FDwnSize = AMaxSteap;
        // The state file exists for the whole transfer, so that a process killed meanwhile
        // resumes from its cache working copy at the next start.
        SaveState();
        FTickStateSaved = TickNow();
    }
    Notify();
}

void TApp::EngineBytes(std::int64_t ABytes)
{
    SetBytesValue(ABytes);
    FDwnBytes = FDwnFilesSize.load() + std::llabs(ABytes - FOldBytesValue.load());
    if (EnginePercByBytes())
        PercentageStep(FDwnBytes.load());
}

void TApp::EngineProgress(const TProgressInfo& AInfo)
{
    if (EnginePercByBytes()) {
        FOldBytesValue = BytesValue();
        const std::int64_t size = EngineFileSizeByName(AInfo.Path);
        if (size > 0)
            FDwnFilesSize += size;
        FDwnBytes = FDwnFilesSize.load();
        PercentageStep(FDwnBytes.load());
        if (EngineDownLoadSvn() && static_cast<std::uint32_t>(TickNow() - FTickStateSaved) >= StateSaveIntervalMs) {
            NoteEngineState();
            SaveState();
            FTickStateSaved = TickNow();
        }
    } else {
        FnStep += 1;
        PercentageStep(FnStep.load());
        if (EngineDownLoadSvn())
            FDwnBytes = FnStep.load();
    }
}

void TApp::EngineSetProgressPerc(std::int64_t AValue)
{
    NoteEngineState();
    PercentageStep(AValue);
}

void TApp::PercentageStep(std::int64_t AValue)
{
    const std::int64_t max = FMaxStep.load();
    double p = max == 0 ? 0.0 : static_cast<double>(AValue) * 100.0 / static_cast<double>(max);
    if (!std::isfinite(p) || p < 0)
        p = 0;
    p = std::min(p, 100.0);
    // Within a phase the percentage only grows. The engine's byte counts and the sizes of the
    // completed files measure slightly different things, and a resumed transfer counts its
    // current file from its start again: the raw figure dips now and then, and a person must
    // never see progress step back. A new phase starts again from 0 (EnginePhase).
    SetProgressPerc(std::max(ProgressPerc(), static_cast<std::int32_t>(std::trunc(p))));

    const std::int32_t perc = ProgressPerc();
    if (InDownloading() && perc != FTimePrgPerc.load()) {
        const std::uint32_t now = TickNow();
        const std::uint32_t elapsed = now - FTickStartPrg.load();
        FTimePrgValue = static_cast<std::int64_t>(elapsed) * (100 - perc) / 1000;
        FTickStartPrg = now;
        FTimePrgPerc = perc;
        Notify();
    }
    if (InDownloading() && perc == 0 && FTickStartPrg.load() == 0)
        FTickStartPrg = TickNow();
}

// ---- Speed timer (main thread) ----

void TApp::OnSpeedTimer()
{
    if (!InDownloading()) {
        ZeroSpeedStatistics();
        return;
    }
    const std::int64_t b = BytesValue();
    const bool first = FTimeDwnBytes.load() == 0;
    if (b == FTimeDwnBytes.load() && !first)
        ++FSilentSamples;
    else
        FSilentSamples = 0;
    const std::int64_t speed = std::max<std::int64_t>(0, b - FTimeDwnBytes.load()) * 2;
    FTimeDwnBytesSec = speed;
    const std::int64_t rest = std::max<std::int64_t>(0, DimensioneDwn() - DwnBytes());
    const std::int32_t window = StepForSize(rest);
    const bool changed = window != FValueAvg.load();
    FValueAvg = window;
    if (changed && !first) {
        FTimeDwnValue = speed > 0 ? rest / speed : 0;
        FTimeAverage = 0;
    } else if (FTimeAverage.load() == FValueAvg.load()) {
        const double seconds = FTimeAverage.load() / 2.0;
        if (seconds <= 0) {
            ZeroSpeedStatistics();
        } else {
            const double rate = static_cast<double>(std::max<std::int64_t>(0, b - FTimeDwnBytesAvg.load())) / seconds;
            FTimeDwnValue = rate > 0 ? static_cast<std::int64_t>(static_cast<double>(rest) / rate) : 0;
            FTimeAverage = 0;
        }
    }
    if (FTimeAverage.load() == 0)
        FTimeDwnBytesAvg = b;
    FTimeDwnBytes = b;
    FTimeAverage += 1;
    Notify();
}

} // namespace OrvoStore
