#pragma once
// A write to a connection the peer has closed must come back as an error (EPIPE) of that write,
// never end the process: the transfer libraries then report a lost connection as any other.
//
// Threading contract: call once at the start of main, before any thread is started.
namespace OrvoStore::Platform {

void IgnoreBrokenPipe();

} // namespace OrvoStore::Platform
