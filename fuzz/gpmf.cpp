// libFuzzer target: GPS fixes of a GPMF telemetry payload and the fix chosen
// for the recording's position.
#include "metadata/uTelemetry.h"
#include "uReaderLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<TTelemetryFix> fixes;
    ParseGpmfPayload(std::span<const std::uint8_t>(data, size), fixes, MaxTelemetryFixes);
    FirstGoodFix(fixes);
    return 0;
}
