#pragma once
// Freedesktop desktop entries standing in for shell links. Any thread may call these functions.
#include <string>
#include <utility>
#include <vector>

namespace OrvoStore::Platform {

struct TDesktopEntry {
    std::string Name;
    // The name in other languages: (locale as the desktop names it, "de" or "pt_BR"; name),
    // written as Name[locale]. Menus show the one of the user's language, else Name.
    std::vector<std::pair<std::string, std::string>> LocalizedNames;
    std::vector<std::string> Exec;  // program and arguments as plain texts (quoted when written)
    std::string Path;               // working folder
    std::string Icon;               // optional
    std::string Comment;            // optional
    // A launcher on the desktop: the file is made executable (0755), which file managers ask
    // of desktop launchers before they run them. Menu entries stay 0644. Not read back.
    bool Launcher = false;
    // The owner the file is given (root writing on a user's desktop for them); -1 keeps the
    // process's own. Not read back.
    long long OwnerUid = -1;
    long long OwnerGid = -1;
};

// Writes a Type=Application entry that desktop-file-validate accepts and that GLib's launcher
// reads back to the same program, working folder and name; the file is written whole or not at
// all, with its mode set whatever the process's file-creation mask. `confinedRoot` is a folder
// that `fileName` lies below (default: the file's own folder): the folders below it are created
// (0755) and no symbolic link below it is followed, neither on the way nor at the final name.
// False on failure.
bool WriteDesktopEntry(const std::string& fileName, const TDesktopEntry& entry, const std::string& confinedRoot = {});
bool ReadDesktopEntry(const std::string& fileName, TDesktopEntry& entry);
// Deletes the file (never following a symbolic link, also on the way below `confinedRoot`);
// true when it is gone.
bool DeleteDesktopEntry(const std::string& fileName, const std::string& confinedRoot = {});

} // namespace OrvoStore::Platform
