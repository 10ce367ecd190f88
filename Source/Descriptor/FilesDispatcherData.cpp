/*
 * Reads a setup package description into a TFilesDispatcher. Load reads the file's bytes and hands
 * them to LoadText, which parses the XML with pugixml, takes the name and the options, and
 * collects each element of "datas" as a TDispFile. Both start by emptying the object, so a failed
 * load leaves it empty rather than half filled.
 */
#include "Descriptor/FilesDispatcherData.h"

#include "Base/TextUtils.h"
#include "Utils/XmlText.h"

#include <pugixml.hpp>

#include <charconv>
#include <fstream>
#include <sstream>

namespace OrvoStore {
namespace {

std::int64_t ReadInt64(const std::string& text)
{
    // The whole trimmed text must be a decimal integer: " 123 " gives 123, while "123kb", "" and
    // an overflowing value give 0.
    const std::string t = Trim(text);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size())
        return 0;
    return value;
}

bool ReadBoolean(const char* text)
{
    bool value = false;
    TryReadBooleanText(text ? text : "", value);
    return value;
}

} // namespace

bool TryReadBooleanText(const std::string& AText, bool& AValue)
{
    AValue = false;
    const std::string t = Trim(AText);
    if (SameText(t, "true")) {
        AValue = true;
        return true;
    }
    if (SameText(t, "false"))
        return true;
    // Outer spaces are trimmed first, so "TRUE" and " 1 " succeed, while "yes", "" and "+1" fail
    // (from_chars takes no leading '+').
    long long number = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), number);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return false;
    AValue = number != 0;
    return true;
}

void TDispFilesList::Empty()
{
    while (!FItems.empty())
        FItems.pop_back();
}

void TFilesDispatcher::Empty()
{
    FNome.clear();
    FOptions = TDispOptions{};
    FDataFiles.Empty();
}

bool TFilesDispatcher::Load(const std::string& AFileName)
{
    Empty();
    std::ifstream in(AFileName, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    return LoadText(text.str());
}

bool TFilesDispatcher::LoadText(const std::string& AText)
{
    Empty();
    pugi::xml_document doc;
    // No entity expansion beyond the five predefined ones, no external documents: pugixml
    // never fetches anything.
    if (!doc.load_buffer(AText.data(), AText.size(), pugi::parse_default, pugi::encoding_auto))
        return false;
    const pugi::xml_node root = doc.child("pacchettoSetup");
    if (!root)
        return false;
    FNome = root.child("nome").text().as_string();
    // Only the first "option" element is read; when it is missing, its attribute values are empty
    // and so read as false.
    const pugi::xml_node option = root.child("options").child("option");
    FOptions.InstallByDataFiles = ReadBoolean(option.attribute("installByData").value());
    FOptions.UpdateByDataFiles = ReadBoolean(option.attribute("updateByData").value());
    const pugi::xml_node datas = root.child("datas");
    for (const pugi::xml_node data : datas.children()) {
        if (data.type() != pugi::node_element)
            continue;
        // Any element child marks data files as present, even one with empty text.
        FOptions.ExistsDataFiles = true;
        TDispFile file;
        file.Name = data.text().as_string();
        file.BytesSize = ReadInt64(data.attribute("bytesSize").value());
        file.HashSha256 = ToCRLF(data.attribute("hashSha256").value());
        file.Path = ToCRLF(data.attribute("path").value());
        FDataFiles.Add(std::move(file));
    }
    for (const pugi::xml_node child : root.child("files").children())
        if (child.type() == pugi::node_element)
            FOptions.ExistsSetupFiles = true;
    return true;
}

bool TFilesDispatcher::IsEqualNome(const std::string& ANome) const
{
    return TextUpperCase(FNome) == TextUpperCase(ANome);
}

const TDispFile* TFilesDispatcher::FindDataFile(const std::string& AName) const
{
    // Both names are trimmed and upper-cased before they are compared, so " x.DATA" finds
    // "x.data".
    const std::string wanted = TextUpperCase(Trim(AName));
    for (int i = 0; i < FDataFiles.Count(); ++i)
        if (TextUpperCase(Trim(FDataFiles.GetFiles(i).Name)) == wanted)
            return &FDataFiles.GetFiles(i);
    return nullptr;
}

} // namespace OrvoStore
