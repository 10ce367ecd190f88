#pragma once
// "Files.info": the list of an application's entries kept with its installation information,
// so that an uninstallation or an install from an offline package knows the files without the
// repository. The file is the text
//   <files> <file FileInfo="a/b.txt" ByteMove="3" IsDir="0" />...</files>
// (no line breaks between elements; IsDir "-1" for a folder) stored by XmlSaveToFile: UTF-8
// with a byte-order mark and a final CR LF. Paths inside it use "/" as separator, exactly the
// keys of the repository listing, so the same file serves on every platform.
// Functions touch only the file they are given; any thread.
#include "Syncronize/FileList.h"

#include <string>

namespace OrvoStore {

struct TAppInfo;

// The text of the file for the entries of AList in list order.
std::string FileListToXml(const TFileList& AList);

// Adds the entries of the first "files" element of AXml to AList, in order, each under its
// FileInfo (Path empty). A text without that element adds nothing. Every entry is checked before
// any is added: an unsafe path raises ESyncEngineException and leaves AList as it was; malformed
// markup raises EXmlFormatError and a bad number EConvertError, likewise adding nothing.
void FileListFromXml(const std::string& AXml, TFileList& AList);

// Adds the entries of the file to AList; a missing file adds nothing. A file that exists but
// cannot be read raises EOSError; its content is checked as by FileListFromXml.
void LoadFileListFromFile(const std::string& AFileName, TFileList& AList);

// The list an uninstallation removes, read strictly before anything is removed: the file must
// exist and be readable and hold one complete "files" element with at least one named entry,
// every entry sound as FileListFromXml checks it. Raises EAcException with the reason otherwise
// (ESyncEngineException with its code for an entry that FileListFromXml refuses), adding nothing.
void LoadFileListForRemoval(const std::string& AFileName, TFileList& AList);

// Writes the file for AList, replacing an existing one as a whole. Raises EOSError when the
// file cannot be written (also when its folder does not exist).
void SaveFileListToFile(const std::string& AFileName, const TFileList& AList);

// The same for an application's "Files.info": the cache side (ACacheSide true: the installation
// information of the cache working copy under ACacheSetupDir) or the install folder's.
void LoadAppFileList(const TAppInfo& AAppInfo, bool ACacheSide, const std::string& ACacheSetupDir, TFileList& AList);
void SaveAppFileList(const TAppInfo& AAppInfo, const std::string& ACacheSetupDir, const TFileList& AList);

} // namespace OrvoStore
