// Tile downloads with the system's WinINet.
#pragma once

#include <string>

#include "tiles/uTileLoader.h"

// The tile fetcher of the plug-in (see TTileFetcher): one internet session per
// process with the system's proxy settings and time-outs, no cookies, no
// WinINet dialogs, no no-cache request headers and nothing written to the
// system cache, no automatic logon. Conditional when validators are given.
// Looks at cancel before each WinINet call and, once it is stopped, makes
// none; its handles are its own and closed by it, so a blocked call ends at
// WinINet's time-outs at the latest.
bool WinInetFetch(const std::u16string& url, const std::u16string& userAgent, const TTileValidators& validators,
                  TTileResponse& response, TTileFetchCancel& cancel);
// Lets the session go (when the last viewer closes): it is closed once no
// fetch holds it any more; the next fetch opens a new one.
void CloseWinInetSession();
