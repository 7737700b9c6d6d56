// Tile downloads with the system's WinINet.
#pragma once

#include <string>

#include "tiles/uTileLoader.h"

// The tile fetcher of the plug-in (see TTileFetcher): one internet session per
// process with the system's proxy settings and time-outs, no cookies, no
// WinINet dialogs, no no-cache request headers and nothing written to the
// system cache. Conditional when validators are given. Cancelling closes the
// request's handle, which makes a blocked call return at once.
bool WinInetFetch(const std::u16string& url, const std::u16string& userAgent, const TTileValidators& validators,
                  TTileResponse& response, TTileFetchCancel& cancel);
// Closes the session (when the last viewer closes); the next fetch opens a new one.
void CloseWinInetSession();
