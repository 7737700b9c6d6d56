#include <cstdint>

#include <gtest/gtest.h>

#include "tiles/uTileExpiry.h"

TEST(TileExpiry, HeadersGiveTheFreshnessLifetime)
{
    constexpr std::int64_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    constexpr std::int64_t day = 24 * 3600;
    const struct {
        const char* What;
        std::int32_t Status;
        TTileCacheHeaders Headers;
        std::int64_t Lifetime;
    } cases[] = {
        {"nothing said", 200, {}, 7 * day},
        {"max-age", 200, {"max-age=86400", "", "", "", ""}, day},
        {"max-age among others", 200, {"public, MAX-AGE=\"600\", must-revalidate", "", "", "", ""}, 600},
        {"long max-age kept", 200, {"max-age=31536000", "", "", "", ""}, 365 * day},
        {"max-age over Expires", 200, {"max-age=60", "Sun, 06 Nov 1994 09:49:37 GMT", "", "", ""}, 60},
        {"Expires from now", 200, {"", "Sun, 06 Nov 1994 09:49:37 GMT", "", "", ""}, 3600},
        {"Expires from the server's Date", 200,
         {"", "Sun, 06 Nov 1994 09:49:37 GMT", "Sun, 06 Nov 1994 09:19:37 GMT", "", ""}, 1800},
        {"Expires in the past", 200, {"", "Sat, 05 Nov 1994 08:49:37 GMT", "", "", ""}, 0},
        {"unreadable Expires", 200, {"", "0", "", "", ""}, 0},
        {"no-cache", 200, {"no-cache", "", "", "", ""}, 0},
        {"no-store", 200, {"max-age=600, no-store", "", "", "", ""}, 0},
        {"placeholder, nothing said", 404, {}, day},
        {"placeholder, long max-age", 404, {"max-age=31536000", "", "", "", ""}, day},
        {"placeholder, short max-age", 404, {"max-age=60", "", "", "", ""}, 60},
    };
    for (const auto& c : cases) EXPECT_EQ(TileExpiry(c.Status, c.Headers, now) - now, c.Lifetime) << c.What;

    EXPECT_EQ(ParseHttpDate("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
    EXPECT_EQ(ParseHttpDate("Tue, 29 Feb 2000 23:59:59 GMT"), 951868799);
    for (const char* bad : {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                            "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT"})
        EXPECT_FALSE(ParseHttpDate(bad)) << bad;
}
