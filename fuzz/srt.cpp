// libFuzzer target: GPS fixes of a drone's .SRT flight log.
#include "metadata/uTelemetry.h"
#include "uReaderLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<TTelemetryFix> fixes;
    ParseDroneSrt(std::string_view(reinterpret_cast<const char*>(data), size), fixes, MaxTelemetryFixes);
    FirstGoodFix(fixes);
    return 0;
}
