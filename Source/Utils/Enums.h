#pragma once
// Enumerations shared by every subsystem. Their order and values are stored in state files and
// written to the log, so they never change.
#include <cstdint>

namespace OrvoStore {

// State of an application job.
enum class TAppState : std::uint8_t {
    asNone, asNotInstalled, asInstalling, asInstallingPaused, asInstallingSuspended,
    asNotUpdated, asUpdating, asUpdatingPaused, asUpdatingSuspended, asUpdated,
    asNotUninstalled, asUninstalling, asUninstallingPaused, asUninstallingSuspended, asUninstalled,
    asNotBootCreated, asBootCreating, asBootCreatingPaused, asBootCreatingSuspended, asBootCreated
};

// Progress of a sync engine.
enum class TSyncState : std::uint8_t {
    syncNone, syncCreateSetupDir, syncCreateSvnDir, syncSvnRepair, syncDownload,
    syncSaveSvnDir, syncPrepareInstallDir, syncInstalled
};

// Reason of an interruption.
enum class TOpCancel : std::uint8_t {
    opcNone, opcStop, opcPause, opcNoConnected, opcConnectionTimedOut, opcConnectionError, opcError
};

// Steps of a job's retry ladder after a Subversion failure.
enum class TRetryType : std::uint8_t {
    rtNone, rtHttpCodError, rtHttpProxyError, rtHttpNoChunkedRequests, rtHttps, rtHttpsDefault
};

// Operation of a setup, a job and an engine.
enum class TSyncOp : std::uint8_t {
    sncopNone = 0, sncopInstall = 10, sncopRepair = 20, sncopUpdate = 30, sncopUninstall = 40,
    sncopCreateBoot = 50
};

} // namespace OrvoStore
