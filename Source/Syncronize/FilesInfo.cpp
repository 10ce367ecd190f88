#include "Syncronize/FilesInfo.h"

#include "Descriptor/AppInfo.h"
#include "Base/Exceptions.h"
#include "Utils/XmlText.h"

#include <filesystem>
#include <system_error>

namespace OrvoStore {

std::string FileListToXml(const TFileList& AList)
{
    std::string xml;
    XmlAddText(xml, "<files> ");
    for (const TFileListEntry& entry : AList) {
        XmlAddText(xml, "<file ");
        XmlAddAttribute(xml, "FileInfo", entry.Info.FileInfo);
        XmlAddAttribute(xml, "ByteMove", std::to_string(entry.Info.ByteMove));
        XmlAddAttribute(xml, "IsDir", entry.Info.IsDir ? "-1" : "0");
        XmlAddText(xml, "/>");
    }
    XmlAddText(xml, "</files>");
    return xml;
}

void FileListFromXml(const std::string& AXml, TFileList& AList)
{
    const int size = static_cast<int>(AXml.size());
    TXmlElement files;
    if (!XmlFindElement("files", AXml, 1, size, files) || files.ContentStart == 0)
        return;
    TFileList read; // added to AList only when the whole file is sound
    TXmlElement file;
    int start = files.ContentStart;
    while (XmlFindElement("file", AXml, start, files.ContentEnd, file)) {
        TProgressInfo info;
        int cursor = file.AttrStart;
        info.FileInfo = XmlReadString("FileInfo", AXml, "", file.AttrStart, file.AttrEnd, cursor);
        info.ByteMove = XmlReadInt64("ByteMove", AXml, 0, file.AttrStart, file.AttrEnd, cursor);
        info.IsDir = XmlReadBoolean("IsDir", AXml, false, file.AttrStart, file.AttrEnd, cursor);
        read.Add(info.FileInfo, info);
        start = file.ElementEnd + 1;
    }
    AList.Append(read);
}

void LoadFileListFromFile(const std::string& AFileName, TFileList& AList)
{
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(AFileName, ec)))
        return;
    std::string xml;
    XmlLoadFromFile(AFileName, xml);
    FileListFromXml(xml, AList);
}

void SaveFileListToFile(const std::string& AFileName, const TFileList& AList)
{
    if (!XmlSaveToFile(AFileName, FileListToXml(AList)))
        throw EOSError("Impossibile salvare l'elenco dei file \"" + AFileName +
                       "\": la cartella non esiste.");
}

void LoadAppFileList(const TAppInfo& AAppInfo, bool ACacheSide, const std::string& ACacheSetupDir, TFileList& AList)
{
    LoadFileListFromFile(AAppInfo.AppFilesInfoName(ACacheSide, ACacheSetupDir), AList);
}

void SaveAppFileList(const TAppInfo& AAppInfo, const std::string& ACacheSetupDir, const TFileList& AList)
{
    SaveFileListToFile(AAppInfo.AppFilesInfoName(true, ACacheSetupDir), AList);
}

} // namespace OrvoStore
