#pragma once
// Shared pieces of the application-job tests: an application record, a fixture that sets the
// process-wide start-up values the job reads, a front end that records its message boxes, and
// the setup log's text.
#include "Apps/App.h"
#include "Fixtures/TestApps.h"
#include "Fixtures/TestEnvironment.h"
#include "Platform/FrontEnd.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Utils/SystemQueries.h"
#include "Startup/StartupFolders.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OrvoTest {

inline OrvoStore::TAppInfo JobApp(const std::string& url, std::int64_t release = 101, int revision = 1,
                                  const std::string& name = "Calc")
{
    return TestAppInfo(name, url, release, revision, true, false);
}

// Message boxes shown through the front end, answered with the default button, or with what
// Answer says when a test sets it (before the boxes come).
class TRecordingFrontEnd : public OrvoStore::Platform::IFrontEnd {
public:
    struct TMessage {
        std::string Text, Caption;
        unsigned Flags = 0;
    };
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        std::lock_guard lock(FMutex);
        Messages.push_back({text, caption, flags});
        return Answer ? Answer(Messages.back()) : OrvoStore::Platform::DefaultButton(flags);
    }
    std::function<int(const TMessage&)> Answer;
    bool BrowseFolder(const std::string&, std::string&) override { return false; }
    void SetWaitCursor(bool) override {}
    std::vector<TMessage> Taken()
    {
        std::lock_guard lock(FMutex);
        return Messages;
    }

private:
    std::mutex FMutex;
    std::vector<TMessage> Messages;
};

class AppJobFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrvoStore::SetForceConnection(true);
        auto& s = OrvoStore::Startup();
        s.MasterApp = JobApp("http://127.0.0.1:1/svn/calc").DatiApp;
        s.MasterAppAtStart = s.MasterApp;
        s.IsSetupOffLine = false;
        s.IsWebCDAvailable = false;
        s.IsAppRepair = false;
        s.ExecutableFile = ORVOSTORE_SETUP_EXE;
        FrontEnd = std::make_shared<TRecordingFrontEnd>();
        OrvoStore::Platform::SetFrontEnd(FrontEnd);
    }
    void TearDown() override
    {
        OrvoStore::Platform::SetFrontEnd(nullptr);
        OrvoStore::SetForceConnection(false);
    }
    std::string Log() const
    {
        const std::string file = OrvoStore::StartupLogFile();
        return std::filesystem::exists(file) ? ReadFile(file) : std::string();
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    std::shared_ptr<TRecordingFrontEnd> FrontEnd;
};

} // namespace OrvoTest
