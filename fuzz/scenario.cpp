// Fuzzes the simulated radio's scenario reader: any text either reads as a scenario, which the writer
// writes so that it reads back the same, or fails with a scenario error. Nothing else may escape: the
// program catches only scenario errors before it stops with its message and status 2.
#include "bluetooth/simulated/Scenario.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const orvelle::TScenario scenario =
            orvelle::ParseScenario(std::string_view(reinterpret_cast<const char*>(data), size));
        const std::string written = orvelle::ScenarioToJson(scenario);
        if (orvelle::ScenarioToJson(orvelle::ParseScenario(written)) != written)
            __builtin_trap();
    } catch (const orvelle::EScenarioError&) {
    }
    return 0;
}
