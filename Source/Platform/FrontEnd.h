#pragma once
// What the engine asks of the front end: message boxes, the folder browser and the cursor.
// The windowed front end implements it with dialogs; the console front end (the default) prints
// the message and answers the default button. Called on the main thread.
#include <memory>
#include <string>

namespace OrvoStore::Platform {

// Button and icon flags and answers, with the values the program has always stored and compared.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class IFrontEnd {
public:
    virtual ~IFrontEnd() = default;
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // Lets the user pick a folder, starting at `folder`; false when cancelled.
    virtual bool BrowseFolder(const std::string& title, std::string& folder) = 0;
    virtual void SetWaitCursor(bool waiting) = 0;
};

// The default button of a flag set (what the console answers).
int DefaultButton(unsigned flags);

// The front end in use; the console front end until another is installed. SetFrontEnd(nullptr)
// puts the console front end back. A replaced front end is kept alive until the program ends.
IFrontEnd& CurrentFrontEnd();
void SetFrontEnd(std::shared_ptr<IFrontEnd> frontEnd);

} // namespace OrvoStore::Platform
