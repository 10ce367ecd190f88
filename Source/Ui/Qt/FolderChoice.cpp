/*
 * Gathers this machine's facts (the users' root and the mount table) and judges a picked install
 * folder against them. EvaluateFolderChoice is pure on the facts it is given, so callers can pass
 * facts built by hand. A refused folder yields a two-line warning; an accepted one yields the
 * install path.
 */
#include "Ui/Qt/FolderChoice.h"

#include "Base/TextUtils.h"
#include "Platform/SystemInfo.h"
#include "Utils/SystemQueries.h"

#include <fstream>
#include <sstream>

namespace OrvoStore {

TFolderFacts CurrentFolderFacts()
{
    TFolderFacts facts;
    facts.UsersFolder = UsersFolder();
    // The superuser's home (/root) has no users' folder above it: the users' homes are under /home.
    if (facts.UsersFolder == "/")
        facts.UsersFolder = "/home/";
    // The whole mount table is read at once, for FindMount in EvaluateFolderChoice.
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    facts.MountInfo = text.str();
    return facts;
}

TFolderChoice EvaluateFolderChoice(const std::string& answer, const std::string& programName,
                                   const std::string& onlyDirName, const TFolderFacts& facts)
{
    TFolderChoice result;
    const std::string folder = IncludeTrailingPathDelimiter(answer);
    // Mount points are compared without the trailing "/": "/opt/x/" becomes "/opt/x", while "/"
    // stays "/".
    std::string withoutSlash = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    std::string mountPoint, fsType;
    const bool mounted = Platform::FindMount(facts.MountInfo, withoutSlash, mountPoint, fsType);

    const char* reason = nullptr;
    // Checks run in this order: the users' root appearing in the folder, a network file system,
    // then the root or a mount point itself. With "/home/", "/home/anna/app/" is refused here.
    if (!facts.UsersFolder.empty() && TextPos(facts.UsersFolder, folder) != std::string::npos)
        reason = FolderChoiceTexts::InUsersFolder;
    else if (mounted && Platform::IsNetworkFileSystemType(fsType))
        reason = FolderChoiceTexts::OnNetwork;
    else if (withoutSlash == "/" || (mounted && mountPoint == withoutSlash))
        reason = FolderChoiceTexts::AtRoot;
    if (reason) {
        result.Warning = FormatText(Tr("FolderChoice", FolderChoiceTexts::NotValid), {folder}) + "\r\n" +
                         Tr("FolderChoice", reason);
        return result;
    }
    result.Accepted = true;
    result.Path = folder;
    // With programName "Prog" and onlyDirName "Prog", "/opt/" becomes "/opt/Prog/", and
    // "/opt/Prog/" stays as it is.
    if (TextPos(programName, folder) == std::string::npos)
        result.Path += onlyDirName + "/";
    return result;
}

} // namespace OrvoStore
