#pragma once
// A reference-counted base class whose objects are, unless asked otherwise, NOT destroyed when
// their count drops to zero: such objects live exactly as long as their owner keeps them.
//
// Threading contract: _AddRef, _Release, RefCount and QueryInterface on any thread (the count is
// atomic); AutoRelease is set by the owner before the object is shared.
#include <atomic>
#include <cstdint>

namespace OrvoStore {

// The answer of QueryInterface for an interface the object does not implement.
inline constexpr std::int32_t E_NOINTERFACE = static_cast<std::int32_t>(0x80004002u);

class TAcInterfacedObject {
public:
    // With AAutoRelease true the object must have been made with new: the last _Release
    // deletes it.
    explicit TAcInterfacedObject(bool AAutoRelease);
    virtual ~TAcInterfacedObject() = default;
    TAcInterfacedObject(const TAcInterfacedObject&) = delete;
    TAcInterfacedObject& operator=(const TAcInterfacedObject&) = delete;

    // Answers 0 and sets Obj when the object implements the interface I (taking one reference
    // for the caller, released with _Release); else E_NOINTERFACE and a null Obj.
    template <class I>
    std::int32_t QueryInterface(I*& Obj)
    {
        Obj = dynamic_cast<I*>(this);
        if (!Obj)
            return E_NOINTERFACE;
        _AddRef();
        return 0;
    }

    // Both answer the new count.
    std::int32_t _AddRef();
    std::int32_t _Release();

    std::int32_t RefCount() const { return FRefCount.load(); }
    bool AutoRelease() const { return FAutoRelease.load(); }
    void SetAutoRelease(bool AValue) { FAutoRelease.store(AValue); }

private:
    std::atomic<std::int32_t> FRefCount;
    std::atomic<bool> FAutoRelease;
};

} // namespace OrvoStore
