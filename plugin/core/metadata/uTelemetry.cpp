#include "metadata/uTelemetry.h"

void ParseGpmfPayload(std::span<const std::uint8_t>, std::vector<TTelemetryFix>&, std::size_t) {}

void ParseDroneSrt(std::string_view, std::vector<TTelemetryFix>&, std::size_t) {}

std::optional<std::size_t> FirstGoodFix(std::span<const TTelemetryFix>) { return std::nullopt; }
