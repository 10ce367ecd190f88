#pragma once
// An application record for tests that install from a test repository: every name is `name`,
// release and revision as given, the repository credentials of the SvnServer fixture, and the
// Subversion folder inside the test's TMPDIR. Main thread of the test.
#include "Descriptor/AppInfo.h"
#include "Fixtures/TestEnvironment.h"

#include <cstdint>
#include <string>

namespace OrvoTest {

inline OrvoStore::TAppInfo TestAppInfo(const std::string& name, const std::string& url, std::int64_t release,
                                       int revision, bool master, bool withEntries)
{
    OrvoStore::TAppInfo app;
    OrvoStore::TDatiApp& d = app.DatiApp;
    d.ProgramName = name;
    d.AppDirName = name;
    d.AppExeName = name;
    d.ProgramType = "Std";
    d.Id_RilascioOrvoStore = release;
    d.Versione = 12;
    d.VersioneStr = "12.00";
    d.Build = "3";
    d.LngExt = "IT";
    d.SvnURL = url;
    d.SvnRev = revision;
    d.SvnUser = "orvo";
    d.SvnPwd = "secret-pw";
    d.CreateStartShortcut = withEntries;
    d.CreateControlPanelUninstall = withEntries;
    app.IsMaster = master;
    app.DllDirSvn = TestTmp() + "/Resource/svn/";
    return app;
}

} // namespace OrvoTest
