#pragma once
// The engine's message boxes, folder browser and wait cursor as Qt dialogs: message boxes are
// application-modal and stay on top, the folder browser is the desktop's folder dialog.
//
// Threading contract: the calls may come from any thread; they run on the main thread (a
// worker's call waits there through the dispatcher in use).
#include "Platform/FrontEnd.h"

#include <string>

namespace OrvoStore {

// The folder a folder dialog for `folder` opens in: that folder, else the nearest existing folder
// above it, else (nothing or a relative name given) the user's home.
std::string DialogStartFolder(const std::string& folder);

class TQtFrontEnd : public Platform::IFrontEnd {
public:
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    bool BrowseFolder(const std::string& title, std::string& folder) override;
    void SetWaitCursor(bool waiting) override;

private:
    int FWaitDepth = 0; // main thread only
};

} // namespace OrvoStore
