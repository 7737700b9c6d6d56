// HTTP caching rules of tiles: how long a response stays fresh. Beside the
// disk cache (uTileDisk) at the bottom of the tile stack; includes no other tile file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The caching headers of a tile response, as received.
struct TTileCacheHeaders {
    std::string CacheControl;
    std::string Expires;
    std::string Date;
    std::string ETag;
    std::string LastModified;
};

inline constexpr std::int64_t DefaultTileLifetimeSeconds = 7 * 24 * 3600;
inline constexpr std::int64_t PlaceholderTileLifetimeSeconds = 24 * 3600;

// Seconds since 1970 of an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); the
// obsolete formats and anything malformed give nothing.
std::optional<std::int64_t> ParseHttpDate(std::string_view text);

// The time (seconds since 1970) until which a tile received at now stays fresh:
// max-age, else Expires (measured from the server's Date when it sends one),
// else 7 days. no-store, no-cache and an unreadable Expires make it stale at
// once. A status other than 200 (a placeholder image) is fresh for a day at most.
std::int64_t TileExpiry(std::int32_t status, const TTileCacheHeaders& headers, std::int64_t now);
