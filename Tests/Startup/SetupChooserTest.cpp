// When the start needs the application chooser, and what a choice makes current.
#include "Session/StartupContext.h"
#include "Startup/SetupChooser.h"

#include <gtest/gtest.h>

using namespace OrvoStore;

namespace {

// Replaces the context's setup list with one entry per name, each having one dependency called
// "<name> runtime". It then selects entry 0 as master so every case starts alike.
void UseSetups(std::initializer_list<const char*> names)
{
    auto list = std::make_unique<TAppSetupList>();
    for (const char* name : names) {
        auto setup = std::make_unique<TAppSetup>();
        setup->ProgramName = name;
        setup->AppDirName = name;
        auto dependency = std::make_unique<TDatiApp>();
        dependency->ProgramName = std::string(name) + " runtime";
        setup->LsDip->push_back(std::move(dependency));
        list->Add(std::move(setup));
    }
    Startup().AppSetupList = std::move(list);
    Startup().SelectMasterSetup(0);
}

// Moves the context's setup list out and copies its switches and repair flag when constructed,
// puts them back when destroyed, and resets MasterDipList to null so a choice made in a test does
// not outlive it.
struct TStartState {
    std::unique_ptr<TAppSetupList> List;
    TCommandLine CommandLine;
    bool Repair;
    TStartState()
        : List(std::move(Startup().AppSetupList)), CommandLine(Startup().CommandLine), Repair(Startup().IsAppRepair)
    {
    }
    ~TStartState()
    {
        Startup().AppSetupList = std::move(List);
        Startup().CommandLine = CommandLine;
        Startup().IsAppRepair = Repair;
        Startup().MasterDipList = nullptr;
    }
};

} // namespace

TEST(SetupChooser, OnlyAPlainInstallOfSeveralApplicationsAsks)
{
    TStartState saved;
    struct TCase {
        std::vector<std::string> Switches;
        bool Repair;
        int Entries;
        bool Needed;
    };
    // Only a plain start with two or more entries asks, and -FORCECONNECTION keeps it plain. Any
    // of the other switches, or a repair, skips the chooser.
    const std::vector<TCase> cases = {
        {{}, false, 2, true},
        {{}, false, 1, false},
        {{"-UPDATE"}, false, 2, false},
        {{"-UNISTALL"}, false, 2, false},
        {{"-CREATEBOOT"}, false, 2, false},
        {{"-SILENTMODE"}, false, 2, false},
        {{"-MODIFY"}, false, 2, false},
        {{}, true, 2, false},
        {{"-FORCECONNECTION"}, false, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Switches.empty() ? std::string("plain") : c.Switches[0]) + " entries " +
                     std::to_string(c.Entries) + (c.Repair ? " repair" : ""));
        if (c.Entries == 1)
            UseSetups({"Calc"});
        else if (c.Entries == 2)
            UseSetups({"Calc", "Writer"});
        else
            UseSetups({"Calc", "Writer", "Draw"});
        // Each case replaces the switches and the repair flag, and UseSetups has already replaced
        // the list.
        Startup().CommandLine = TCommandLine(c.Switches);
        Startup().IsAppRepair = c.Repair;
        EXPECT_EQ(IsChooserNeeded(), c.Needed);
    }
}

TEST(SetupChooser, AChoiceMakesTheEntryAndItsDependenciesCurrent)
{
    TStartState saved;
    UseSetups({"Calc", "Writer"});
    // The chooser offers each entry's AppName in list order.
    EXPECT_EQ(ChooserAppNames(), (std::vector<std::string>{Startup().AppSetupList->Get(0).AppName(),
                                                            Startup().AppSetupList->Get(1).AppName()}));
    EXPECT_NE(ChooserAppNames()[0], ChooserAppNames()[1]);
    // Choosing index 1 makes Writer the master and points MasterDipList at its single dependency.
    ASSERT_TRUE(ChooseSetup(1));
    EXPECT_EQ(Startup().MasterApp.ProgramName, "Writer");
    ASSERT_NE(Startup().MasterDipList, nullptr);
    ASSERT_EQ(Startup().MasterDipList->size(), 1u);
    EXPECT_EQ((*Startup().MasterDipList)[0]->ProgramName, "Writer runtime");
    // Indexes below 0, or at or beyond the entry count, are refused and leave the current master
    // as it was.
    for (int outside : {-1, 2, 99})
        EXPECT_FALSE(ChooseSetup(outside)) << outside;
    EXPECT_EQ(Startup().MasterApp.ProgramName, "Writer") << "a refused index changes nothing";
}
