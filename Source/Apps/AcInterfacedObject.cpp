/*
 * Keeps an atomic reference count. Each call answers the count after its own change, and _Release
 * deletes the object only when auto-release is set.
 */
#include "Apps/AcInterfacedObject.h"

namespace OrvoStore {

TAcInterfacedObject::TAcInterfacedObject(bool AAutoRelease) : FRefCount(0), FAutoRelease(AAutoRelease) {}

std::int32_t TAcInterfacedObject::_AddRef()
{
    return FRefCount.fetch_add(1) + 1;
}

std::int32_t TAcInterfacedObject::_Release()
{
    const std::int32_t before = FRefCount.fetch_sub(1);
    if (before == 1 && FAutoRelease.load())
        delete this;
    return before - 1;
}

} // namespace OrvoStore
