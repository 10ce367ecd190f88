/*
 * Unpacks ZIP archives carried as program resources into the setup's resource folder. The resource
 * bytes are written as an archive file, unzipped beside it, and the archive is removed once
 * anything was extracted. Failures the user must see go to an error message box; a missing
 * resource is only logged.
 */
#include "Startup/InternalLib.h"

#include "Base/UiText.h"

#include "Platform/AtomicFile.h"
#include "Platform/FrontEnd.h"
#include "Platform/ResourceBundle.h"
#include "Session/SetupLog.h"
#include "Session/WorkingFolders.h"
#include "Utils/FileTree.h"
#include "Utils/MessageBox.h"
#include "Utils/ZipHelpers.h"
#include "Startup/StartupFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace OrvoStore {
namespace {

void FatalBox(const std::string& text)
{
    ShowMessageBox(text, CaptionErrore, Platform::MB_OK | Platform::MB_ICONERROR);
}

} // namespace

bool TAcInternalLib::LoadLibFromResource() { return ExtractFile(NotificationLibResource); }

bool TAcInternalLib::ExtractFile(const std::string& AResName)
{
    std::string bytes;
    try {
        // A missing resource is not fatal: it is logged and reported as success, so the start
        // continues.
        bytes = Platform::LoadResource("", Platform::RT_RCDATA, AResName);
    } catch (const Platform::EResourceError&) {
        WriteLog(stlgExtractResource, "Risorsa non trovata: " + AResName);
        return true;
    }
    const std::string target = StartupResourceSetupDir();
    const std::string archive = target + AResName;
    try {
        // The archive is written with owner-only permissions (0600); a write failure ends the
        // start with the exception's text.
        Platform::ReplaceFileAtomically(archive, bytes, 0600);
    } catch (const std::exception& e) {
        FatalBox(e.what());
        return false;
    }
    int entries = 0, unzipped = 0;
    UnzipAll(archive, target, entries, nullptr, nullptr, nullptr, unzipped);
    // Success is judged only by the count of unzipped entries; when nothing was extracted the
    // archive stays on disk.
    if (unzipped > 0) {
        std::remove(archive.c_str());
        WriteLog(stlgExtractResource, AResName);
        return true;
    }
    FatalBox(Tr("Startup", "Impossibile trovare le librerie necessarie per eseguire l'applicazione!"));
    return false;
}

// Removes the whole resource folder tree, the unpacked libraries included.
void TAcInternalLib::DeleteLoadedLib() { DeleteFolderTree(StartupResourceSetupDir()); }

} // namespace OrvoStore
