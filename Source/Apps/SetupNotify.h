#pragma once
// Setup notifications: tells the notification library (carried by the program and unpacked into
// the resource sub-folder of this setup at start) that an install or update setup started,
// completed or was cancelled. The library is loaded anew for every notification and unloaded
// right after the call.
//
// The caller decides when a notification is due: the application manager sends them only for an
// install or update with a master job. What belongs to the call itself is checked here: the
// Internet connection, the library file and its export. Nothing is relied on: a missing library
// or export, or any failure while sending, is ignored without a trace.
//
// Threading: called on the main thread; the call blocks until the library returns. Never throws.
#include "Descriptor/DatiApp.h"
#include "Session/JobContext.h"

#include <array>
#include <cstdint>
#include <string>

namespace OrvoStore {

enum class TSetupNotifyEvent : std::uint8_t { snStart, snCancel, snComplete };

// The event text the library receives: "START", "CANCEL", "COMPLETE".
const char* SetupNotifyEventText(TSetupNotifyEvent AEvent);

// The library's file name inside the resource sub-folder (also its entry in the "QorbSetupLib"
// archive) and the export it is called through.
inline constexpr const char* NotificationLibFile = "QorbSetupLib.so";
inline constexpr const char* NotificationLibExport = "SendSetupNotify";
// The program's own identifier, the first text of every notification.
inline constexpr const char* OrvoStoreSetupProgramGuid = "{5E0A7C3B-9F14-4D62-B8A1-3C7E2F90D465}";

inline constexpr std::size_t SetupNotifyArgumentCount = 9;
using TSetupNotifyArguments = std::array<std::string, SetupNotifyArgumentCount>;

// The nine texts in the library's argument order: program GUID, the master's IDLicenza,
// IdProvider, IdRilascio (decimal), ProgramName, VersioneStr, LngExt, the event, the message.
TSetupNotifyArguments SetupNotifyArguments(const TDatiApp& AMaster, TSetupNotifyEvent AEvent,
                                           const std::string& AMsgException);

// Loads the library at the absolute path ALibraryFile, calls its export with the texts as UTF-16
// and unloads it. True when the export was called (its result is not used).
bool CallNotificationLibrary(const std::string& ALibraryFile, const TSetupNotifyArguments& AArguments);

// Sends AEvent for the master AMaster with AMsgException (the current job's technical error
// text, empty when there is none) when the Internet connection is there, through the library
// in the resource sub-folder of this setup. True when the library was called.
bool SendSetupNotify(const TJobContext& AContext, const TDatiApp& AMaster, TSetupNotifyEvent AEvent,
                     const std::string& AMsgException);

} // namespace OrvoStore
