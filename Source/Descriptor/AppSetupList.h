#pragma once
// The setups carried by one setup executable: each entry is a master descriptor with the list of
// the applications it depends on; entry 0 is the master setup, further entries are alternatives
// offered by the application chooser. Lists own their records; the pointers handed out by
// GetDatiSetup and GetAllDip stay owned by the list. Not synchronised: the start-up builds the
// process-wide list once on the main thread, and it is only read afterwards.
#include "Descriptor/DatiApp.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace OrvoStore {

using TDatiAppList = std::vector<std::unique_ptr<TDatiApp>>;

struct TAppSetup : TDatiApp {
    // AWithDipList: give the setup a new empty dependency list (none otherwise).
    explicit TAppSetup(bool AWithDipList = true);

    std::unique_ptr<TDatiAppList> LsDip;
};

class TAppSetupList {
public:
    std::size_t Count() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }

    TAppSetup& Add(std::unique_ptr<TAppSetup> ASetup);
    // EAcException when the index is out of range.
    TAppSetup& Get(std::size_t AIndex) const;

    static constexpr int GetIdxMaster() { return 0; }
    // Entry 0; EAcException when the list is empty.
    TAppSetup& GetMaster() const;

    // With AIdxApp other than -1: copies the entry's descriptor into ADatiApp and returns the
    // entry's own dependency list (not a copy) in ALsDip. With -1 nothing changes.
    void GetDatiSetup(int AIdxApp, TDatiApp& ADatiApp, TDatiAppList*& ALsDip) const;

    // Appends, for every entry in order, the entry itself unless it is the master, then all of
    // its dependencies. The records are the list's own.
    void GetAllDip(std::vector<TDatiApp*>& ALsDip) const;

private:
    std::vector<std::unique_ptr<TAppSetup>> FItems;
};

} // namespace OrvoStore
