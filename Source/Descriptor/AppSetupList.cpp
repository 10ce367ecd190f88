/*
 * Owns each setup entry through a unique_ptr, so references from Add, Get and GetMaster keep
 * pointing at the same entry while the list grows. Entry 0 is the master, and GetDatiSetup and
 * GetAllDip pass out the list's own records rather than copies.
 */
#include "Descriptor/AppSetupList.h"

#include "Base/Exceptions.h"

#include <string>

namespace OrvoStore {

TAppSetup::TAppSetup(bool AWithDipList)
{
    // Without a list, LsDip stays null: GetDatiSetup then hands back null in ALsDip, and GetAllDip
    // adds none of this entry's dependencies.
    if (AWithDipList)
        LsDip = std::make_unique<TDatiAppList>();
}

TAppSetup& TAppSetupList::Add(std::unique_ptr<TAppSetup> ASetup)
{
    if (!ASetup)
        throw EAcException("TAppSetupList: cannot add an empty entry");
    FItems.push_back(std::move(ASetup));
    return *FItems.back();
}

TAppSetup& TAppSetupList::Get(std::size_t AIndex) const
{
    if (AIndex >= FItems.size())
        throw EAcException("TAppSetupList: index " + std::to_string(AIndex) + " out of range (" +
                           std::to_string(FItems.size()) + " entries)");
    return *FItems[AIndex];
}

TAppSetup& TAppSetupList::GetMaster() const
{
    if (FItems.empty())
        throw EAcException("The setup descriptor holds no setup");
    return *FItems[GetIdxMaster()];
}

void TAppSetupList::GetDatiSetup(int AIdxApp, TDatiApp& ADatiApp, TDatiAppList*& ALsDip) const
{
    if (AIdxApp == -1)
        return;
    if (AIdxApp < 0)
        throw EAcException("TAppSetupList: index " + std::to_string(AIdxApp) + " out of range");
    TAppSetup& entry = Get(static_cast<std::size_t>(AIdxApp));
    ADatiApp.Assign(entry);
    ALsDip = entry.LsDip.get();
}

void TAppSetupList::GetAllDip(std::vector<TDatiApp*>& ALsDip) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        TAppSetup& entry = *FItems[i];
        // Example: master M with dependencies a and b, then entry X with dependency c, appends a,
        // b, X, c. ALsDip is not cleared first.
        if (static_cast<int>(i) != GetIdxMaster())
            ALsDip.push_back(&entry);
        if (entry.LsDip)
            for (const auto& dip : *entry.LsDip)
                ALsDip.push_back(dip.get());
    }
}

} // namespace OrvoStore
