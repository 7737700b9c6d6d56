// Size and count limits of the file and container readers: they bound the
// memory and work one file can make a reader spend. Exceeding one makes the
// reader fail or skip, never allocate.
#pragma once

#include <cstddef>
#include <cstdint>

// A 32-bit host shares its 2 GiB of address space with the file manager and
// its other plug-ins: the decoders keep to smaller budgets there.
inline constexpr bool Is32BitProcess = sizeof(void*) == 4;

// ---- whole files -------------------------------------------------------------
inline constexpr std::uint64_t MaxReadableFileSize = 0x4000000;  // bytes of a file read whole (64 MiB, inclusive)
inline constexpr std::size_t MaxTextLines = 1'000'000;             // lines taken from one text file; the rest is dropped
// Bytes of an XMP sidecar read (4 MiB on 32-bit; real ones are a few KiB).
inline constexpr std::uint64_t MaxSidecarSize = Is32BitProcess ? 4194304 : MaxReadableFileSize;

// ---- EXIF ---------------------------------------------------------------------
inline constexpr std::uint32_t MaxIfdEntries = 1024;  // entries of one image file directory
inline constexpr std::uint32_t MaxExifTimeText = 64;  // bytes of one date, sub-second or offset text read
// IFD1 thumbnail JPEG of an EXIF block (1 MiB; in a JPEG file its APP1 segment
// bounds it to 64 KiB, in WebP and PNG files only this does).
inline constexpr std::int64_t MaxEmbeddedThumbnail = 1048576;

// ---- TIFF-structured camera files and RAF -------------------------------------------
inline constexpr int MaxRawReadRounds = 48;               // seeks of one camera file reader (a read each)
inline constexpr std::int64_t MaxRawReadBytes = 262144;  // bytes loaded by those seeks together (256 KiB)
inline constexpr int MaxRawIfds = 16;                     // directories visited for previews (chain and sub-IFDs)
inline constexpr int MaxJpegHeaderSegments = 64;          // segments passed looking for a preview's frame header
inline constexpr std::int64_t MaxRawPreviewBytes = 16777216;  // one JPEG preview copied for a thumbnail (16 MiB)

// ---- HEIF and JPEG XL -----------------------------------------------------------
inline constexpr std::uint64_t MaxHeifMetaBox = 33554432;    // "meta" box loaded by ReadHeifExif (32 MiB)
inline constexpr std::uint64_t MaxHeifExifItem = 16777216;   // assembled HEIF EXIF item (16 MiB)
inline constexpr std::uint64_t MaxJxlBoxPayload = 16777216;  // one JPEG XL "Exif" or "xml " payload (16 MiB)
inline constexpr std::size_t MaxBrobOutput = 1048576;         // decompressed JPEG XL "brob" payload (1 MiB)
inline constexpr std::size_t MaxBrobFileOutput = 4194304;     // decompressed "brob" payloads of one file (4 MiB)
inline constexpr std::uint32_t MaxTopLevelBoxes = 10000;  // boxes walked in one file or box (real files have a few)
inline constexpr std::uint64_t MaxIlocItems = 100000;        // items in "iloc"
inline constexpr std::uint64_t MaxIlocExtents = 4096;        // extents per "iloc" item

// ---- WebP and PNG ----------------------------------------------------------------
inline constexpr std::uint32_t MaxRiffChunks = 10000;        // chunks walked in one WebP file (real files have a few)
inline constexpr std::uint32_t MaxPngChunks = 100000;        // chunks walked in one PNG file (large images have many IDAT)
inline constexpr std::uint64_t MaxMetadataChunk = 16777216;  // one EXIF, XMP or text chunk loaded (16 MiB)
inline constexpr std::size_t MaxInflatedChunk = 4194304;     // inflated text of one compressed PNG chunk (4 MiB)
// ---- Canon CR3 ------------------------------------------------------------------
inline constexpr std::uint64_t MaxCr3TiffBox = 1048576;  // one CMT1 or CMT4 TIFF payload (1 MiB; real ones are a few KiB)

// ---- MP4 video ------------------------------------------------------------------
inline constexpr std::uint64_t MaxMoovBox = 33554432;     // "moov" box loaded into memory (32 MiB)
inline constexpr int MaxScanDepth = 8;                    // box levels searched below the loaded "moov"
inline constexpr std::uint32_t MaxKeysEntries = 100000;   // entries of a "keys" box
inline constexpr std::size_t MaxIso6709Text = 256;        // bytes of one ISO 6709 location text
inline constexpr std::size_t MaxCreationDateText = 64;    // bytes of one QuickTime creation date text

// ---- images and tiles -------------------------------------------------------------
inline constexpr std::uint64_t MaxDecodedPixels = 200'000'000;  // pixels of an image decoded (width x height)
inline constexpr std::size_t MaxTileBodyBytes = 4194304;         // tile body from the server or the cache (4 MiB)
inline constexpr int MaxJpegScans = 500;                          // scans of a progressive JPEG (real files have about 10)
inline constexpr int MaxJpegWarnings = 64;                        // corrupt-data warnings before a JPEG counts as broken
// libjpeg's working memory (coefficients, buffers) and, checked from the header
// before decoding, the decoded pixels of one decode.
inline constexpr long MaxJpegWorkMemory = (Is32BitProcess ? 128L : 512L) * 1024 * 1024;
// On 32-bit, JPEG decodes that need more than this run one at a time in the process.
inline constexpr std::uint64_t LargeDecodeBytes = Is32BitProcess ? 16777216 : UINT64_MAX;
inline constexpr std::uint32_t MaxImageSide = 65535;              // width or height of a decoded image, pixels
inline constexpr std::uint32_t MaxTileSide = 1024;               // width or height of a decoded map tile, pixels

// ---- GPS fixes beside a video (GPMF telemetry, drone .SRT logs) ---------------------------
inline constexpr std::uint32_t MaxTelemetrySamples = 100'000;        // samples of a video's telemetry track
inline constexpr std::uint32_t MaxTelemetryPayloadBytes = 1048576;   // bytes of one telemetry sample (1 MiB)
inline constexpr int MaxTelemetryNesting = 8;                         // GPMF container depth (real streams use 3)
inline constexpr std::size_t MaxTelemetryFixes = 500'000;             // fixes of one video (about 7.5 h at 18 Hz)
inline constexpr std::uint64_t MaxDroneLogSize = 33554432;            // bytes of one .SRT flight log (32 MiB)

// ---- GPS track files (GPX, KML, GeoJSON) ----------------------------------------------
inline constexpr std::uint64_t MaxTrackFileSize = 33554432;  // bytes of one track file (32 MiB)
inline constexpr std::size_t MaxTrackPoints = 2'000'000;     // line points of one track file
inline constexpr std::size_t MaxTrackWaypoints = 10'000;     // waypoints of one track file
inline constexpr int MaxTrackNesting = 64;                    // element or bracket depth of a track file
inline constexpr std::size_t MaxTrackFiles = 100;             // track files of one photo source
// Line points of all track files of one photo source: bounds the memory and the
// thinning worker's work at each new zoom.
inline constexpr std::size_t MaxSourceTrackPoints = 2'000'000;
// Waypoints of all track files of one photo source; the rest are dropped.
inline constexpr std::size_t MaxSourceWaypoints = 10'000;
// Folder entries the check before opening a source looks at (the host waits
// for it).
inline constexpr std::size_t MaxProbeEntries = 10'000;
// Bytes of a manifest that check reads: its header, origin and first entries.
inline constexpr std::size_t MaxManifestHeadBytes = 65536;
inline constexpr std::size_t MaxWaypointName = 200;           // UTF-8 bytes kept of a waypoint's name
