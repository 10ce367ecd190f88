/*
 * Moves the descriptor text into and out of a raw-data resource of an executable.
 * TAcResourceStream appends a resource to its memory buffer, or writes the whole buffer back as
 * one resource entry through the Platform resource bundle. TAcInfoLicenza writes its single text
 * field through the typed stream and uses that stream for resource and plain-file storage. Loading
 * appends at the current position, so the stream must be rewound before it is read.
 */
#include "Descriptor/AcResourceStream.h"

#include "Platform/AtomicFile.h"
#include "Utils/IOStream.h"

#include <filesystem>
#include <system_error>

namespace OrvoStore {
namespace {

std::string StreamBytes(TMemoryStream& AStream) { return AStream.ToString(); }

Platform::TResourceEntry MakeEntry(TMemoryStream& AStream, const std::string& AName)
{
    Platform::TResourceEntry entry;
    // The entry is RCDATA with language 0 (neutral), the type under which LoadFromResFile looks it
    // up by name.
    entry.Type = Platform::RT_RCDATA;
    entry.Name = AName;
    entry.Language = 0;
    entry.Bytes = StreamBytes(AStream);
    return entry;
}

void WriteCopy(const std::string& ASource, const std::string& ATarget, const Platform::TResourceEntry& AEntry)
{
    std::error_code ec;
    // A missing file fails early with its own message, before the bundle is opened.
    if (!std::filesystem::is_regular_file(ASource, ec))
        throw EOSError("PE File not found");
    try {
        // Reading first tells a damaged or unreadable source apart from a failed write.
        Platform::ReadResources(ASource);
    } catch (const std::exception& e) {
        throw EOSError(std::string("BeginUpdateResource: ") + e.what());
    }
    try {
        Platform::WriteResourcesCopy(ASource, ATarget, {AEntry});
    } catch (const std::exception& e) {
        throw EOSError(std::string(e.what()) + " [EndUpdateResource]");
    }
}

} // namespace

void TAcResourceStream::LoadFromResFile(const std::string& aResFileName, const std::string& aResName)
{
    const std::string bytes = Platform::LoadResource(aResFileName, Platform::RT_RCDATA, aResName);
    Write(bytes.data(), bytes.size());
}

void TAcResourceStream::SaveToResFile(const std::string& aResFileName, const std::string& aResName)
{
    // Source and target are the same file, so the executable is rewritten in place.
    WriteCopy(aResFileName, aResFileName, MakeEntry(*this, aResName));
}

void TAcResourceStream::SaveToResFileCopy(const std::string& aSourceFileName, const std::string& aTargetFileName,
                                          const std::string& aResName)
{
    WriteCopy(aSourceFileName, aTargetFileName, MakeEntry(*this, aResName));
}

void TAcInfoLicenza::LoadFromResFile(const std::string& AFileName)
{
    TAcResourceStream stream;
    stream.LoadFromResFile(AFileName, kInfoLicenzaResName);
    // LoadFromResFile leaves the position after the appended bytes. Rewinding lets LoadFromStream
    // read them from the start.
    stream.SetPosition(0);
    LoadFromStream(stream);
}

void TAcInfoLicenza::LoadFromStream(TStream& AStream)
{
    TIOStream io(AStream);
    FDataJson = io.ReadString();
}

void TAcInfoLicenza::SaveToStream(TStream& AStream) const
{
    TIOStream io(AStream);
    io.WriteString(FDataJson);
}

void TAcInfoLicenza::SaveResFile(const std::string& AFileName) const
{
    TAcResourceStream stream;
    SaveToStream(stream);
    stream.SaveToResFile(AFileName, kInfoLicenzaResName);
}

void TAcInfoLicenza::SaveResFileCopy(const std::string& ATemplateFileName, const std::string& AOutputFileName) const
{
    TAcResourceStream stream;
    SaveToStream(stream);
    stream.SaveToResFileCopy(ATemplateFileName, AOutputFileName, kInfoLicenzaResName);
}

bool TAcInfoLicenza::SaveToFile(const std::string& AFileName) const
{
    TMemoryStream memory;
    SaveToStream(memory);
    const std::string bytes = memory.ToString();
    // Keeps the permissions of an existing file, or uses the default mode for a new one.
    Platform::ReplaceFileAtomically(AFileName, bytes, Platform::ExistingFileMode(AFileName, Platform::DefaultFileMode()));
    // Reports true once the replacement has returned.
    return true;
}

std::string LoadOwnDescriptorText()
{
    TAcInfoLicenza info;
    // "" names the running program's own executable.
    info.LoadFromResFile("");
    return info.FDataJson;
}

} // namespace OrvoStore
