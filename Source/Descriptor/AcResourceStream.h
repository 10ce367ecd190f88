#pragma once
// Moving bytes between a memory stream and a raw-data resource of a setup executable (the
// resource bundle of Platform/ResourceBundle.h). Used by one thread at a time.
#include "Platform/ResourceBundle.h"
#include "Base/ByteStream.h"

#include <string>

namespace OrvoStore {

inline constexpr const char* kInfoLicenzaResName = "INFOLICENZA";

class TAcResourceStream : public TMemoryStream {
public:
    // Appends the RCDATA resource aResName of aResFileName ("" = the running program) at the
    // current position. EResourceError when the resource is missing or the bundle is damaged.
    void LoadFromResFile(const std::string& aResFileName, const std::string& aResName);
    // Writes the whole stream as the RCDATA resource aResName (language neutral) into the
    // executable aResFileName, keeping its other resources. The file is replaced whole or not at
    // all. Errors: "PE File not found" when the file is missing; "BeginUpdateResource: ..." when
    // its resources cannot be read; "... [EndUpdateResource]" when the new file cannot be written.
    void SaveToResFile(const std::string& aResFileName, const std::string& aResName);
    // The same, but into a new file aTargetFileName made from aSourceFileName (which stays
    // untouched); used by the packing tool.
    void SaveToResFileCopy(const std::string& aSourceFileName, const std::string& aTargetFileName,
                           const std::string& aResName);
};

// Holder of the descriptor text carried by a setup executable: the resource "INFOLICENZA", a
// signed 32-bit little-endian byte count followed by that many bytes of UTF-8 text.
class TAcInfoLicenza {
public:
    std::string FDataJson;

    // "" = the running program.
    void LoadFromResFile(const std::string& AFileName);
    // One string of the typed stream (count + UTF-8); EStreamError when the stream is shorter than
    // its count says or the count is negative.
    void LoadFromStream(TStream& AStream);
    void SaveToStream(TStream& AStream) const;
    // Puts the descriptor into the executable AFileName (in place, see SaveToResFile).
    void SaveResFile(const std::string& AFileName) const;
    // Writes a copy of ATemplateFileName carrying the descriptor to AOutputFileName.
    void SaveResFileCopy(const std::string& ATemplateFileName, const std::string& AOutputFileName) const;
    // The resource bytes (count and text) as a plain file; true when written.
    bool SaveToFile(const std::string& AFileName) const;
};

// The descriptor text of the running program (start-up helper).
std::string LoadOwnDescriptorText();

} // namespace OrvoStore
