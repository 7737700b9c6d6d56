// The effects the core reaches through replaceable functions, in one record.
// The Win32 shell installs the system's services; tests install fakes for one
// scope (TSeamsGuard of the test support) and get the originals back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/uCalendar.h"
#include "model/uDecodedImage.h"

struct TTileValidators;
struct TTileResponse;
class TTileFetchCancel;

// Fetches url with userAgent as the agent name and the validators. True when
// a whole response arrived, whatever its HTTP status; its body is cut off
// after MaxTileBodyBytes + 1 bytes (so a longer body shows as too large).
// False when there was no connection, the URL could not be opened, the body
// could not be read in full or the fetch was cancelled. Runs on loader threads.
using TTileFetcher =
    std::function<bool(const std::u16string& url, const std::u16string& userAgent, const TTileValidators& validators,
                       TTileResponse& response, TTileFetchCancel& cancel)>;

// The shell's thumbnail of a file, fitted into maxSize x maxSize and already
// upright: true with its pixels, or false (image empty).
using TShellThumbnailFunc = bool (*)(const std::u16string& fileName, int maxSize, TDecodedImage& image);

struct TCoreSeams {
    // Whether the user's UI language is German; read once per viewer state.
    // Default: never.
    bool (*IsGermanUserLanguage)();
    // Used for every file that is not a JPEG. Default: makes none.
    TShellThumbnailFunc ShellThumbnail;
    // The tile loader's HTTP client. Default: none, every request fails.
    TTileFetcher TileFetcher;
    // Milliseconds for the tile loader's pacing and retries. Default: plat::TickCount.
    std::uint64_t (*TileClock)();
    // Seconds since 1970 for tile freshness and the disk cache. Default: the system clock.
    std::int64_t (*TileWallClock)();
    // Whether the drive of root ("c:\\") is local (fixed, removable, optical or
    // RAM disk), so that a manifest's entries may lie on it. Default: plat::IsLocalDrive.
    bool (*IsLocalDrive)(const std::u16string& root);
    // A date and time in the user's short date and time format, with or
    // without seconds. Default: "2023-05-01 14:03:22".
    std::u16string (*FormatDateTime)(const TCivilTime& time, bool seconds);
};

// The one record of the process, made on first use (so a seam may be set from
// any static initializer).
TCoreSeams& Seams();
