/*
 * Loads the windowed front end from a shared module beside the program and calls its one export.
 * When loading or lookup fails it prints why and answers nothing, so the caller falls back to the
 * console. ModuleFile chooses the folder, and RunWindowsFrontEnd loads the module, resolves the
 * entry by name and passes on argc and argv.
 */
#include "Programs/WindowsFrontEnd.h"
#include "Programs/WindowsModule.h"

#include "Platform/CarriedRunTime.h"
#include "Platform/DynamicLibrary.h"

#include <iostream>
#include <string>
#include <unistd.h>

namespace OrvoStore {
namespace {

// Beside the program: the carried run-time's program folder, or the build folder.
std::string ModuleFile()
{
    if (const std::string& runTime = Platform::CarriedRunTimeFolder(); !runTime.empty())
        return runTime + "program/" + WindowsModuleFileName;
    // Otherwise the folder of the running binary, read from /proc/self/exe. readlink adds no NUL,
    // so the length n is used. On failure self is empty, rfind gives npos, npos + 1 wraps to 0,
    // and the bare file name is returned.
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string self = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    return self.substr(0, self.rfind('/') + 1) + WindowsModuleFileName;
}

} // namespace

std::optional<int> RunWindowsFrontEnd(int argc, char** argv)
{
    // Kept loaded until the process ends: Qt's objects outlive this call.
    static Platform::TDynamicLibrary module;
    const std::string file = ModuleFile();
    if (!module.Load(file)) {
        std::cerr << "The windows cannot be opened, the setup continues on the console: " << module.Error() << "\n";
        return std::nullopt;
    }
    // Cast to the entry's function-pointer type; a null result means the module lacks the export.
    const auto entry = reinterpret_cast<TWindowsModuleEntry>(module.Symbol(WindowsModuleEntryName));
    if (!entry) {
        std::cerr << "The windows cannot be opened, the setup continues on the console: " << file << " has no "
                  << WindowsModuleEntryName << "\n";
        return std::nullopt;
    }
    return entry(argc, argv);
}

} // namespace OrvoStore
