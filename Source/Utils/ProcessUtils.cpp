/*
 * A thin layer over Platform's process calls: it builds argument vectors, picks working folders,
 * and matches running processes by file name or by path.
 */
#include "Utils/ProcessUtils.h"

#include "Platform/Process.h"
#include "Base/TextUtils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

std::string FileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

std::string FolderOf(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

// A regular file with any execute bit counts as a program; a status error yields a non-regular
// status and so false.
bool IsProgramFile(const std::string& file)
{
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    return fs::is_regular_file(status)
        && (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec))
               != fs::perms::none;
}

} // namespace

void ShellOpen(const std::string& file, const std::vector<std::string>& parameters)
{
    // Without parameters, even a program goes to the desktop handler.
    if (!parameters.empty() && IsProgramFile(file)) {
        // The result of the start is not checked.
        RunProcess(file, parameters, false);
        return;
    }
    Platform::ShellOpen(file);
}

bool RunProcess(const std::string& exe, const std::vector<std::string>& parameters, bool wait, int* exitCode)
{
    // The program path itself becomes argv[0], followed by the parameters in order.
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), parameters.begin(), parameters.end());
    Platform::TSpawnOptions options;
    options.Wait = wait;
    options.WorkingFolder = FolderOf(exe);
    const Platform::TSpawnResult result = Platform::Spawn(argv, options);
    // The exit code is written only when the process started, was waited for, and a target was
    // given.
    if (result.Started && wait && exitCode)
        *exitCode = result.ExitCode;
    return result.Started;
}

bool RunCommandCapture(const std::string& script, const std::string& folder, std::string& output)
{
    Platform::TSpawnOptions options;
    options.CaptureOutput = true;
    options.WorkingFolder = folder;
    const Platform::TSpawnResult result = Platform::Spawn({"/bin/sh", script}, options);
    // The output is replaced with whatever Spawn collected, whether or not the shell started.
    output = result.Output;
    return result.Started;
}

bool IsProcessRunning(const std::string& name)
{
    if (name.empty())
        return false;
    // Any "/" switches from matching by file name to matching by path.
    const bool byPath = name.find('/') != std::string::npos;
    for (const Platform::TRunningProcess& process : Platform::ListProcesses()) {
        if (process.ImagePath.empty())
            continue;
        if (!byPath && SameText(FileNameOf(process.ImagePath), name))
            return true;
        // A path names a file: the same file, also through links, whatever the spelling.
        std::error_code ec;
        // The normalized comparison catches spellings with "." or ".." without touching the disk.
        // The equivalent check catches links, and its error code turns failures into no match.
        if (byPath && (process.ImagePath == fs::path(name).lexically_normal().string()
                       || fs::equivalent(process.ImagePath, name, ec)))
            return true;
    }
    return false;
}

bool IsModuleInUse(const std::string& path)
{
    return Platform::IsFileMappedByProcess(path);
}

bool IsModuleFileNameInUse(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    // The own process is skipped, so this program's own mappings never count.
    const pid_t self = Platform::CurrentProcessId();
    for (const Platform::TRunningProcess& process : Platform::ListProcesses()) {
        if (process.Pid == self)
            continue;
        for (const std::string& file : Platform::ProcessMappedFiles(process.Pid))
            if (SameText(FileNameOf(file), fileName))
                return true;
    }
    return false;
}

void KillProcessesByPath(const std::string& path)
{
    Platform::KillProcessesByImagePath(path);
}

std::string ProcessImagePath(pid_t process)
{
    return Platform::ProcessImagePath(process);
}

void EndProgram()
{
    std::fflush(nullptr);
    // _Exit runs no atexit handlers or static destructors, which is why the C streams are flushed
    // by hand just before.
    std::_Exit(0);
}

} // namespace OrvoStore
