#pragma once
// Helpers shared by the hostile-input tests: a snapshot of a folder tree (kind, mode, owner and
// content of every entry, a link as its target) to show that nothing outside a test's root
// changed, and packing a setup executable around a descriptor text. Test main thread.
#include "Descriptor/AcResourceStream.h"
#include "Fixtures/TestEnvironment.h"

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

namespace OrvoTest {

inline std::map<std::string, std::string> TreeSnapshot(const std::string& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec)))
        return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        lstat(it->path().c_str(), &st);
        std::string value = std::to_string(st.st_mode) + ":" + std::to_string(st.st_uid) + ":";
        if (S_ISLNK(st.st_mode))
            value += "link:" + fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode))
            value += ReadFile(it->path().string());
        out[it->path().lexically_relative(root).generic_string()] = value;
    }
    return out;
}

// A canary tree beside the test's root: files that a hostile value would reach with "../".
inline std::string MakeCanaryTree()
{
    const std::string canary = TestDir() + "/canary";
    WriteFile(canary + "/old.txt", "old");
    WriteFile(canary + "/x/keep.txt", "keep");
    WriteFile(canary + "/Orvo/Calc PRO/CalcPro.exe", "not yours");
    return canary;
}

// Writes a copy of orvostore-setup carrying `descriptorText` and answers its path.
inline std::string PackSetupCopy(const std::string& descriptorText, const std::string& name)
{
    const std::string folder = TestDir() + "/setup/";
    std::filesystem::create_directories(folder);
    OrvoStore::TAcInfoLicenza holder;
    holder.FDataJson = descriptorText;
    holder.SaveResFileCopy(ORVOSTORE_SETUP_EXE, folder + name);
    return folder + name;
}

inline std::string SampleDescriptorText()
{
    return ReadFile(std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/descriptors/calc_setup.json");
}

} // namespace OrvoTest
