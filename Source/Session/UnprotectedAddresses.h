#pragma once
// The addresses of this run that travel without protection: a download base or a repository
// named with plain http. They are allowed (a maker may have no certificate), but the log says
// so and the front ends show it. Pure reading of the run's values; any thread.
#include "Session/JobContext.h"

#include <string>
#include <vector>

namespace OrvoStore {

// Each plain-http address once, in the order: download base, master's repository, then the
// dependencies'; user information in them is masked.
std::vector<std::string> UnprotectedAddresses(const TJobContext& AContext);

// Writes one log line for each of them.
void LogUnprotectedAddresses(const TJobContext& AContext);

} // namespace OrvoStore
