#pragma once
// The libraries the program carries in its own file as ZIP resources and unpacks into the
// resource sub-folder of this setup when the temporary copy starts; the folder is removed when
// the process ends. The Subversion client is the system's, so only the notification library
// ("QorbSetupLib") travels this way. Main thread only.
#include <string>

namespace OrvoStore {

inline constexpr const char* NotificationLibResource = "QorbSetupLib";

class TAcInternalLib {
public:
    // Extracts every carried library. False when the program must end (the user was told why).
    bool LoadLibFromResource();
    // Extracts one archive resource; a missing resource is only logged. False when the program
    // must end.
    bool ExtractFile(const std::string& AResName);
    // Deletes the resource sub-folder; a file that cannot be deleted leaves it in place.
    void DeleteLoadedLib();
};

} // namespace OrvoStore
