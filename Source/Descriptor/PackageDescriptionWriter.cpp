/*
 * Builds the parts of a setup package description from a setup list. The file-name list walks
 * every entry GetAllDip returns and then the master, while the name and path read only the master.
 * WritePackageDescriptionXml serializes a TPackageDescription that the caller has already filled.
 */
#include "Descriptor/PackageDescriptionWriter.h"

#include "Descriptor/AppInfo.h"
#include "Base/TextUtils.h"

#include <pugixml.hpp>

#include <cmath>
#include <set>
#include <sstream>

namespace OrvoStore {
namespace {

// Copies the application into a temporary TAppInfo only to reuse its NameDataFile naming.
std::string DataFileName(const TDatiApp& AApp)
{
    TAppInfo info;
    info.DatiApp = AApp;
    return info.NameDataFile();
}

} // namespace

std::vector<std::string> PackageDataFileNames(const TAppSetupList& ASetups)
{
    std::vector<TDatiApp*> apps;
    ASetups.GetAllDip(apps);
    std::vector<std::string> names;
    std::set<std::string> seen;
    auto add = [&](const TDatiApp& AApp) {
        const std::string name = DataFileName(AApp);
        // Duplicates are found through the upper-cased key, but the first spelling seen is the one
        // kept: "App.data" followed by "APP.DATA" yields only "App.data".
        if (seen.insert(TextUpperCase(name)).second)
            names.push_back(name);
    };
    for (const TDatiApp* app : apps)
        if (app)
            add(*app);
    // The master goes last, after the dependencies, and is skipped if a dependency already gave
    // the same name.
    add(ASetups.GetMaster());
    return names;
}

std::string PackageDescriptionNome(const TAppSetupList& ASetups)
{
    const TDatiApp& master = ASetups.GetMaster();
    // Nome "Shop" with release 12 gives "Shop_12".
    return master.Nome + "_" + std::to_string(master.Id_RilascioOrvoStore);
}

std::string PackageDescriptionPath(const TAppSetupList& ASetups)
{
    const TDatiApp& master = ASetups.GetMaster();
    TAppInfo info;
    info.DatiApp = master;
    return "/OrvoStore/Info/" + master.ProgramName + "/" +
           std::to_string(static_cast<long long>(std::trunc(master.Versione))) + "/" + info.PacchettoSetup() + "/" +
           std::to_string(master.Id_RilascioOrvoStore) + ".info";
}

std::string WritePackageDescriptionXml(const TPackageDescription& ADescription)
{
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("pacchettoSetup");
    root.append_child("nome").text() = ADescription.Nome.c_str();
    pugi::xml_node option = root.append_child("options").append_child("option");
    option.append_attribute("installByData") = ADescription.InstallByData ? "true" : "false";
    option.append_attribute("updateByData") = ADescription.UpdateByData ? "true" : "false";
    pugi::xml_node datas = root.append_child("datas");
    for (const TDescribedDataFile& file : ADescription.DataFiles) {
        pugi::xml_node data = datas.append_child("data");
        data.append_attribute("bytesSize") = std::to_string(file.BytesSize).c_str();
        data.append_attribute("hashSha256") = file.HashSha256.c_str();
        data.append_attribute("path") = file.Path.c_str();
        data.text() = file.Name.c_str();
    }
    root.append_child("files");
    std::ostringstream out;
    // pugixml escapes text and attribute values on save, so names and paths may hold & or <.
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

} // namespace OrvoStore
