#pragma once
// The one export of the windows module (orvostore-windows.so): runs the setup with its windows.
// Resolved by name when the program loads the module.
inline constexpr const char* WindowsModuleFileName = "orvostore-windows.so";
inline constexpr const char* WindowsModuleEntryName = "OrvoStoreRunWindows";
using TWindowsModuleEntry = int (*)(int argc, char** argv);
