#pragma once
// Local time conversions (every entry of a ZIP archive has one) ask the C library for the local
// time zone; with TZ unset it looks at the system's zone file again at every call, which costs
// a file status per entry. Naming the system's own zone file in TZ, when TZ is unset, keeps the
// very same zone and has it read once.
//
// Threading contract: call once at the start of main, before any thread is started.
namespace OrvoStore::Platform {

void PinLocalTimeZone();

} // namespace OrvoStore::Platform
