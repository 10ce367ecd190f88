/*
 * Converts an application's file list to and from the "files" XML text, and reads or writes that
 * text as a file. FileListToXml and SaveFileListToFile both build the text through AddEntryXml,
 * one element per entry in list order. FileListFromXml parses the text back, and the two loaders
 * wrap it: LoadFileListFromFile treats a missing file as an empty list, while
 * LoadFileListForRemoval demands a complete list that names at least one entry. Parsed entries go
 * into a separate list first and join the caller's list in one Append at the end, so a failure
 * leaves that list unchanged.
 */
#include "Syncronize/FilesInfo.h"

#include "Descriptor/AppInfo.h"
#include "Base/Exceptions.h"
#include "Platform/AtomicFile.h"
#include "Utils/XmlText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace OrvoStore {

namespace {

// Appends the element of the entry at AIndex.
void AddEntryXml(std::string& AXml, const TFileList& AList, int AIndex)
{
    // The attributes are written in the order FileListFromXml reads them back. IsDir is written as
    // "-1" for a folder and "0" otherwise.
    XmlAddText(AXml, "<file ");
    XmlAddAttribute(AXml, "FileInfo", std::string(AList.KeyAt(AIndex)));
    XmlAddAttribute(AXml, "ByteMove", std::to_string(AList.SizeAt(AIndex)));
    XmlAddAttribute(AXml, "IsDir", AList.IsDirAt(AIndex) ? "-1" : "0");
    XmlAddText(AXml, "/>");
}

} // namespace

std::string FileListToXml(const TFileList& AList)
{
    std::string xml;
    XmlAddText(xml, "<files> ");
    for (int i = 0; i < AList.Count(); ++i)
        AddEntryXml(xml, AList, i);
    XmlAddText(xml, "</files>");
    return xml;
}

void FileListFromXml(const std::string& AXml, TFileList& AList)
{
    const int size = static_cast<int>(AXml.size());
    TXmlElement files;
    // The search runs from position 1 to the text's length. A ContentStart of 0 is taken as an
    // element without content, which adds nothing, just like a missing element.
    if (!XmlFindElement("files", AXml, 1, size, files) || files.ContentStart == 0)
        return;
    TFileList read; // added to AList only when the whole file is sound
    TXmlElement file;
    int start = files.ContentStart;
    while (XmlFindElement("file", AXml, start, files.ContentEnd, file)) {
        TProgressInfo info;
        // One cursor is shared by the three reads, which follow the attribute order AddEntryXml
        // writes. Each read is bounded to this element's attribute range, with "", 0 and false
        // passed as the defaults.
        int cursor = file.AttrStart;
        info.FileInfo = XmlReadString("FileInfo", AXml, "", file.AttrStart, file.AttrEnd, cursor);
        info.ByteMove = XmlReadInt64("ByteMove", AXml, 0, file.AttrStart, file.AttrEnd, cursor);
        info.IsDir = XmlReadBoolean("IsDir", AXml, false, file.AttrStart, file.AttrEnd, cursor);
        // Entries are keyed by their FileInfo path, and Path stays empty.
        read.Add(info.FileInfo, info);
        // Moving one past the element's end makes the next search start after it. Without this
        // step the loop would find the same element forever.
        start = file.ElementEnd + 1;
    }
    AList.Append(read);
}

void LoadFileListFromFile(const std::string& AFileName, TFileList& AList)
{
    std::error_code ec;
    // symlink_status does not follow a link. An error from it counts as no file, so nothing is
    // added and no exception is raised.
    if (!std::filesystem::exists(std::filesystem::symlink_status(AFileName, ec)))
        return;
    std::string xml;
    XmlLoadFromFile(AFileName, xml);
    FileListFromXml(xml, AList);
}

void LoadFileListForRemoval(const std::string& AFileName, TFileList& AList)
{
    std::error_code ec;
    // Only a regular file itself is accepted. A symbolic link, even one to a list, or a missing
    // path raises here before anything is read.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(AFileName, ec)))
        throw EAcException("the list of installed files \"" + AFileName + "\" is missing");
    TFileList read;
    try {
        std::string xml;
        XmlLoadFromFile(AFileName, xml);
        // A file cut short loses its closing tag: the element is then not found as a whole.
        TXmlElement files;
        // FileListFromXml alone returns silently when the element is missing, so a whole element
        // is demanded here first. FileListFromXml then repeats the same search.
        if (!XmlFindElement("files", xml, 1, static_cast<int>(xml.size()), files) || files.ContentStart == 0)
            throw EAcException("no complete \"files\" element");
        FileListFromXml(xml, read);
    } catch (const ESyncEngineException& e) {
        // An entry refused by the list's own checks keeps its code.
        throw ESyncEngineException("the list of installed files \"" + AFileName + "\" is damaged: " + e.what(),
                                   e.ErrorCode());
    } catch (const std::exception& e) {
        throw EAcException("the list of installed files \"" + AFileName + "\" is damaged: " + e.what());
    }
    // At least one entry's path must hold a character other than a space or tab. A list holding
    // only the empty key or blank paths is refused.
    const bool named = std::any_of(read.begin(), read.end(), [](const TFileListEntry& AEntry) {
        return AEntry.Info.FileInfo.find_first_not_of(" \t") != std::string::npos;
    });
    if (!named)
        throw EAcException("the list of installed files \"" + AFileName + "\" names no file");
    AList.Append(read);
}

void SaveFileListToFile(const std::string& AFileName, const TFileList& AList)
{
    // The text XmlSaveToFile would write (byte-order mark, the elements, CR LF), written as it is
    // made: the list of a large application is never held twice as text.
    std::error_code ec;
    const std::filesystem::path target(AFileName);
    // A bare file name is saved in the current folder. A name ending in a separator has an empty
    // filename() and is refused before anything is opened.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (target.filename().empty() || !std::filesystem::is_directory(folder, ec))
        throw EOSError("Impossibile salvare l'elenco dei file \"" + AFileName +
                       "\": la cartella non esiste.");
    Platform::TAtomicFile file(AFileName, Platform::ExistingFileMode(AFileName, Platform::DefaultFileMode()));
    // Text is flushed in 64 KiB chunks. For example, 2,000 entries of about 60 bytes each make
    // about 120,000 bytes of text: one write happens when the buffer passes 65,536 bytes, and a
    // final write carries the rest with the closing tag.
    constexpr std::size_t chunk = 1 << 16;
    std::string text = "\xEF\xBB\xBF";
    XmlAddText(text, "<files> ");
    for (int i = 0; i < AList.Count(); ++i) {
        AddEntryXml(text, AList, i);
        if (text.size() >= chunk) {
            file.Write(text.data(), text.size());
            text.clear();
        }
    }
    XmlAddText(text, "</files>\r\n");
    file.Write(text.data(), text.size());
    // Commit comes only after every chunk is written, and it is what puts the new text in place of
    // an existing file.
    file.Commit();
}

void LoadAppFileList(const TAppInfo& AAppInfo, bool ACacheSide, const std::string& ACacheSetupDir, TFileList& AList)
{
    LoadFileListFromFile(AAppInfo.AppFilesInfoName(ACacheSide, ACacheSetupDir), AList);
}

void SaveAppFileList(const TAppInfo& AAppInfo, const std::string& ACacheSetupDir, const TFileList& AList)
{
    // AppFilesInfoName is asked only for the cache side (true), so saving always targets the cache
    // side's file.
    SaveFileListToFile(AAppInfo.AppFilesInfoName(true, ACacheSetupDir), AList);
}

} // namespace OrvoStore
