/*
 * Holds one handle from the dynamic loader. Load closes any earlier library and opens an absolute
 * path, keeping the loader's reason in FError on failure. Symbol looks up names, and Unload or the
 * destructor closes the handle. A move leaves the source empty, so only one object ever closes a
 * handle.
 */
#include "Platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace OrvoStore::Platform {

TDynamicLibrary::~TDynamicLibrary() { Unload(); }

TDynamicLibrary::TDynamicLibrary(TDynamicLibrary&& AOther) noexcept
    : FHandle(std::exchange(AOther.FHandle, nullptr)), FError(std::move(AOther.FError))
{
}

TDynamicLibrary& TDynamicLibrary::operator=(TDynamicLibrary&& AOther) noexcept
{
    if (this != &AOther) {
        Unload();
        FHandle = std::exchange(AOther.FHandle, nullptr);
        FError = std::move(AOther.FError);
    }
    return *this;
}

bool TDynamicLibrary::Load(const std::string& AFileName)
{
    Unload();
    FError.clear();
    // A name without "/" would be searched along the loader's paths, so only absolute paths are
    // accepted.
    if (AFileName.empty() || AFileName.front() != '/') {
        FError = "Not an absolute library path: " + AFileName;
        return false;
    }
    FHandle = ::dlopen(AFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* reason = ::dlerror();
        FError = reason ? reason : "Cannot load " + AFileName;
        return false;
    }
    return true;
}

void* TDynamicLibrary::Symbol(const std::string& AName) const
{
    if (!FHandle)
        return nullptr;
    ::dlerror();   // clear an earlier error
    // Null can also be a symbol's real value, so a caller can check dlerror, cleared just before,
    // to tell the two apart.
    return ::dlsym(FHandle, AName.c_str());
}

void TDynamicLibrary::Unload()
{
    if (FHandle) {
        ::dlclose(FHandle);
        FHandle = nullptr;
    }
}

} // namespace OrvoStore::Platform
