// Menu and desktop entries: GLib's own parser and launcher take an entry back to exactly the
// installed program, working folder and name, whatever characters the folder's name holds; and
// a symbolic link planted at the menu folder or in place of the desktop folder is never written
// through: the write fails and the link's target stays as it was.
#include "Platform/DesktopEntry.h"
#include "Platform/SystemPaths.h"
#include "Syncronize/StarMenuInfo.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/RunTool.h"
#include "Fixtures/ScopedEnvironment.h"
#include "SecuritySupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

const std::string GlibReader = std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/glib_desktop_entry.py";

} // namespace

TEST(DesktopEntryTrust, GlibStartsTheInstalledProgramInItsFolderForAwkwardNames)
{
    TScopedEnv root("ORVOSTORE_ROOT", TestRoot());
    const std::vector<std::string> names = {"Calc PRO",   "100% Calc",   "Calc \"quoted\"", "Calc $HOME",
                                            "Calc `id`",  "Calc; rm -x", "Calc's",         "%f %u %%"};
    std::vector<std::string> files, markers, folders;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string folder = TestRoot() + "/opt/Orvo/" + names[i];
        const std::string marker = TestTmp() + "/ran-" + std::to_string(i);
        // The program says where it is and where it runs.
        WriteFile(folder + "/prog", "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$PWD\" >\"" + marker + "\"\n");
        fs::permissions(folder + "/prog", fs::perms(0755));
        TStarMenuInfo links(folder + "/prog", "Entry " + std::to_string(i) + " " + names[i], false);
        links.CreateAppLink();
        files.push_back(links.AppLinkFileName());
        markers.push_back(marker);
        folders.push_back(folder);
    }
    std::vector<std::string> argv = {"/usr/bin/python3", GlibReader};
    argv.insert(argv.end(), files.begin(), files.end());
    const auto read = RunTool(argv);
    ASSERT_EQ(read.ExitCode, 0) << read.Output;
    std::istringstream lines(read.Output);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << read.Output;
        EXPECT_EQ(line, files[i] + "|Entry " + std::to_string(i) + " " + names[i] + "|" + folders[i] + "|True");
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(markers[i]) && !ReadFile(markers[i]).empty(); }, 20.0));
        EXPECT_EQ(ReadFile(markers[i]), folders[i] + "/prog|" + folders[i]);
    }
}

TEST(DesktopEntryTrust, ALinkAtTheMenuFolderOrTheDesktopFolderIsNotWrittenThrough)
{
    TScopedEnv root("ORVOSTORE_ROOT", TestRoot());
    const std::string canary = MakeCanaryTree();
    const auto before = TreeSnapshot(canary);
    TStarMenuInfo links(TestRoot() + "/opt/Orvo/Calc/prog", "Calc", false);

    fs::create_directories(Platform::ProgramsMenuFolder());
    fs::create_directory_symlink(canary, Platform::ProgramsMenuFolder() + "Applicazioni Orvo");
    EXPECT_ANY_THROW(links.CreateAppLink());
    fs::create_directory_symlink(canary, TestRoot() + "/Desktop");
    EXPECT_ANY_THROW(links.CreateDesktopLink());
    EXPECT_EQ(TreeSnapshot(canary), before);

    // Without the links both entries are written, with their modes whatever the mask.
    fs::remove(Platform::ProgramsMenuFolder() + "Applicazioni Orvo");
    fs::remove(TestRoot() + "/Desktop");
    fs::create_directory(TestRoot() + "/Desktop");
    const mode_t mask = umask(0);
    links.CreateAppLink();
    links.CreateDesktopLink();
    umask(mask);
    EXPECT_EQ(fs::status(links.AppLinkFileName()).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(fs::status(links.DesktopLinkFileName()).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(TStarMenuInfo::StartMenuFolder()).permissions() & fs::perms::all, fs::perms(0755));
}
