#include "Utils/SafeFileName.h"

#include "Base/Exceptions.h"

namespace OrvoStore {

std::string FileNameProblem(const std::string& AName)
{
    if (AName.empty())
        return "the name is empty";
    if (AName == "." || AName == "..")
        return "the name points to a folder instead of naming a file";
    if (AName.size() > 255)
        return "the name is longer than 255 bytes";
    for (char c : AName) {
        if (c == '/' || c == '\\')
            return "the name contains a path separator";
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "the name contains a control character";
    }
    return {};
}

const std::string& CheckedFileName(const std::string& AName, const char* AWhat)
{
    if (const std::string problem = FileNameProblem(AName); !problem.empty())
        throw EOSError(std::string("Refusing the name \"") + AWhat + "\": " + problem);
    return AName;
}

} // namespace OrvoStore
