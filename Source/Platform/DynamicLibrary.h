#pragma once
// A shared library loaded at run time (dlopen) and unloaded when the object goes (dlclose).
// Loading takes an absolute file name only, so no search path is ever involved. Failures are
// answered, never thrown. One object belongs to one thread at a time; the caller keeps the
// object alive while it uses anything it looked up.
#include <string>

namespace OrvoStore::Platform {

class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();
    TDynamicLibrary(TDynamicLibrary&& AOther) noexcept;
    TDynamicLibrary& operator=(TDynamicLibrary&& AOther) noexcept;
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads the library at the absolute path AFileName (all symbols resolved now, kept local).
    // False, with the loader's reason in Error(), when the file is missing, not absolute or not
    // a loadable library; an earlier library of this object is unloaded first.
    bool Load(const std::string& AFileName);
    bool Loaded() const { return FHandle != nullptr; }
    // The address of the export AName, or nullptr when the library has none (or none is loaded).
    void* Symbol(const std::string& AName) const;
    // Unloads the library (nothing when none is loaded).
    void Unload();
    const std::string& Error() const { return FError; }

private:
    void* FHandle = nullptr;
    std::string FError;
};

} // namespace OrvoStore::Platform
