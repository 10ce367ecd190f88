#pragma once
// Freedesktop desktop entries standing in for shell links. Any thread may call these functions.
#include <string>
#include <vector>

namespace OrvoStore::Platform {

struct TDesktopEntry {
    std::string Name;
    std::vector<std::string> Exec;  // program and arguments as plain texts (quoted when written)
    std::string Path;               // working folder
    std::string Icon;               // optional
    std::string Comment;            // optional
    // A launcher on the desktop: the file is made executable (0755), which file managers ask
    // of desktop launchers before they run them. Menu entries stay 0644. Not read back.
    bool Launcher = false;
};

// Writes a Type=Application entry that desktop-file-validate accepts; creates the folder; the
// file is written whole or not at all. False on failure.
bool WriteDesktopEntry(const std::string& fileName, const TDesktopEntry& entry);
bool ReadDesktopEntry(const std::string& fileName, TDesktopEntry& entry);
// Deletes the file (never following a symbolic link); true when it is gone.
bool DeleteDesktopEntry(const std::string& fileName);

} // namespace OrvoStore::Platform
