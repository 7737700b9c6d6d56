// Tile downloads with the system's WinINet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tile fetcher of the plug-in (see TTileFetcher): a new internet handle
// per request with the system's proxy settings, always reloaded from the
// server and never written to the system cache.
bool WinInetFetch(const std::u16string& url, const std::u16string& userAgent, std::vector<std::uint8_t>& body);
