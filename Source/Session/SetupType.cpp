/*
 * Maps setup type codes to their names and picks the type of a run from its flags, taking the
 * first rule that matches.
 */
#include "Session/SetupType.h"

#include <utility>

namespace OrvoStore {
namespace {
constexpr std::pair<int, const char*> kTypeNames[] = {
    {0, "tpsetupWeb"},        {1, "tpsetupWebCD"},           {10, "tpsetupOffLine"},
    {20, "tpsetupUnistall"},  {30, "tpsetupCreaMaster"},     {40, "tpsetupCreaOffLine"},
    {41, "tpsetupCreaOffLineWebCD"}, {50, "tpsetupCreateBoot"}, {51, "tpsetupCreateBootWebCD"},
};
} // namespace

std::string GetTypeSetupName(int code)
{
    // Linear search; codes outside the table, such as 2, give an empty name.
    for (const auto& [value, name] : kTypeNames)
        if (value == code)
            return name;
    return {};
}

bool IsTypeSetupWebCD(int code) { return code == 1 || code == 41 || code == 51; }

// Offline wins over every switch, followed by uninstall, master, offline creation and boot
// creation, where web-CD availability picks the WebCD variant; CreateBoot with web-CD gives 51.
// Web-CD alone gives 1 only for a first install or a web-CD update, otherwise 0.
TTypeSetup ComputeTypeSetup(const TSetupTypeInputs& in)
{
    if (in.IsSetupOffLine)
        return TTypeSetup::tpsetupOffLine;
    if (in.Uninstall)
        return TTypeSetup::tpsetupUnistall;
    if (in.CreateMaster)
        return TTypeSetup::tpsetupCreaMaster;
    if (in.CreateSetupOffline)
        return in.IsWebCDAvailable ? TTypeSetup::tpsetupCreaOffLineWebCD : TTypeSetup::tpsetupCreaOffLine;
    if (in.CreateBoot)
        return in.IsWebCDAvailable ? TTypeSetup::tpsetupCreateBootWebCD : TTypeSetup::tpsetupCreateBoot;
    if (in.IsWebCDAvailable && (in.IsAppFirstInstall || in.IsUpdateByWebCD))
        return TTypeSetup::tpsetupWebCD;
    return TTypeSetup::tpsetupWeb;
}

} // namespace OrvoStore
