#pragma once
// An application's own installation hooks, found in its installation information folder:
// the helper program "InstallerHelper.exe" (any executable file of that name, started from an
// argument vector with one switch), its settings "InstallerHelper.INI" and the scripts
// "BeforeInstallFiles", "AfterInstallFiles", "RegisterApp", "UnRegisterApp",
// "BeforeUninstallFiles" and "AfterUninstallFiles" (shell scripts run as "/bin/sh <copy>").
// Placeholders such as "$AppInstallDir$" are filled in two ways. In the INI the value replaces
// the tag. In a script (a copy of it) each tag becomes a reference to an environment variable
// of the same name ("$AppInstallDir$" -> "${AppInstallDir}") and the values reach the shell in
// its environment, so a value is never read as shell code; a maker writes the tag inside double
// quotes to get the value as one word.
// Each hook runs tied to the setup (Platform::TSpawnOptions::TiedToThisProcess): in a process
// group of its own, ended with everything it started when the setup ends, even by SIGKILL; what
// a hook leaves running when it ends is ended as well, so its work is over when the call returns.
// Runs on the application job's worker thread; each call waits for what it starts.
#include "Descriptor/AppInfo.h"
#include "Utils/Enums.h"

#include <string>
#include <utility>
#include <vector>

namespace OrvoStore {

inline constexpr const char* InstallerHelperExe = "InstallerHelper.exe";
inline constexpr const char* InstallerHelperIni = "InstallerHelper.INI";
inline constexpr const char* InstallerHelperEmpty = "InstallerHelper.empty";

// What the placeholders are filled from.
struct TScriptContext {
    TAppInfo AppInfo;
    TSyncOp Operation = TSyncOp::sncopNone;
    std::string CacheSetupDir; // the cache folder of this setup (for "$SetupDir$")
};

// "-INSTALL", "-REPAIR", "-UPDATE", "-UNISTALL" for 10, 20, 30, 40; "" otherwise.
std::string TypeOperationText(TSyncOp AOperation);

// Every placeholder with its value, in the order they are replaced.
std::vector<std::pair<std::string, std::string>> ScriptTagValues(const TScriptContext& AContext);

// Replaces every placeholder in the text, ignoring letter case, in the order of ScriptTagValues.
std::string ReplaceScriptTagsInText(const std::string& AText, const TScriptContext& AContext);

// The script form: every placeholder, ignoring letter case, becomes "${Name}" (the tag without
// its "$" signs); and the "Name=value" entries the script's environment gets.
std::string ReplaceScriptTagsWithReferences(const std::string& AText);
std::vector<std::string> ScriptEnvironment(const TScriptContext& AContext);

// Replaces the placeholders in the file, in place, keeping its encoding (UTF-8 with or without
// byte-order mark, UTF-16 with a mark, else code page 1252) and its line breaks. A missing file
// is left alone; a file that cannot be read or written raises EOSError.
void ReplaceScriptTags(const std::string& AFileName, const TScriptContext& AContext);
// The same for a script: the placeholders become variable references (encoding kept).
void PrepareScriptFile(const std::string& AFileName);

// When AFolder + "InstallerHelper.exe" exists: runs it in AFolder with ASwitch as its only
// parameter (none when ASwitch is empty) and waits; then ends any process still running from
// that file.
// Failures of the helper are not checked.
void RunInstallerHelper(const std::string& AFolder, const std::string& ASwitch);

// Raises EAcException, naming the file, when a process with root's rights must not run it:
// another user could have written it or a folder above it.
void RefuseUntrusted(const std::string& AFile);

// RunInstallerHelper(AHelperFolder, ASwitch); then, when AScriptFolder + AName exists: copies
// it to AScriptFolder + AName + ".bat", turns the placeholders of the copy into variable
// references, runs the copy with /bin/sh in AWorkFolder with the values in its environment
// (output ignored) and deletes it. Neither the helper nor the script runs when RefuseUntrusted
// refuses it.
void RunScript(const std::string& AName, const std::string& ASwitch, const std::string& AHelperFolder,
               const std::string& AScriptFolder, const std::string& AWorkFolder, const TScriptContext& AContext);

// Runs an already prepared script file with /bin/sh in AWorkFolder, the placeholder values of
// AContext in its environment, output ignored.
void RunScriptFile(const std::string& AScriptFile, const std::string& AWorkFolder, const TScriptContext& AContext);

} // namespace OrvoStore
