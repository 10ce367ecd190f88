/*
 * Passes message boxes and the wait cursor to the current front end; only the caption is
 * translated here, in the "MessageBox" context that the TrNoop captions use.
 */
#include "Utils/MessageBox.h"

namespace OrvoStore {

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    return Platform::CurrentFrontEnd().ShowMessageBox(text, Tr("MessageBox", caption.c_str()), flags);
}

void ShowWaitCursor() { Platform::CurrentFrontEnd().SetWaitCursor(true); }

void RestoreCursor() { Platform::CurrentFrontEnd().SetWaitCursor(false); }

} // namespace OrvoStore
