#pragma once
// The sample descriptor documents of Tests/Fixtures/descriptors, shared by the descriptor tests.
#include "Fixtures/TestEnvironment.h"

#include <string>

namespace OrvoTest {

inline std::string DescriptorSamplePath(const std::string& AName)
{
    return std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/descriptors/" + AName;
}

// Master "Calc" with the dependencies "CalcRuntime" (Ordine 2) and "Stampa Facile" (Ordine 1).
inline std::string CalcSetupJson() { return ReadFile(DescriptorSamplePath("calc_setup.json")); }

} // namespace OrvoTest
