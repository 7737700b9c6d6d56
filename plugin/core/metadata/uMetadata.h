// Where one photo or video was taken: reads the EXIF or container position,
// the embedded XMP packet and the sidecar file, and picks one by the
// configured priority.
#pragma once

#include "model/uPinshotTypes.h"
#include "settings/uOptions.h"

#include <array>
#include <cstdint>
#include <string>

// Raised whenever a reader comes to read more or otherwise: facts recorded by
// an older generation are read again.
inline constexpr std::int32_t MetadataReaderGeneration = 3;

// What one source of a file gave: a position (Available) and a capture time.
struct TCoordinateCandidate {
    bool Available = false;
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0;
    TCaptureTime Time;

    bool operator==(const TCoordinateCandidate&) const = default;
};

// Everything the readers found in one file and its sidecar, before any choice:
// the settings that pick among the sources apply in ApplyMetadataFacts, so
// facts may be kept and applied again under other settings.
struct TMetadataFacts {
    // Slots 1..3, numbered as msExif, msEmbeddedXmp, msSidecarXmp; slot 0 unused.
    std::array<TCoordinateCandidate, 4> Candidates{};
    TMetadataSource ExifSlotSource = msExif;  // msContainer or msTelemetry when a video's position fills it
    bool HasOrientation = false;              // an EXIF block was met
    bool HasTelemetryPath = false;            // a video with a telemetry track (its path is read with the tracks)
    std::int32_t Orientation = 1;
    // Where the EXIF thumbnail JPEG lies in the file; Length 0 when unknown.
    std::int64_t ThumbnailOffset = 0;
    std::int64_t ThumbnailLength = 0;
    std::int32_t ThumbnailWidth = 0;
    std::int32_t ThumbnailHeight = 0;
    bool Complete = true;  // false when the read was cancelled part-way

    bool operator==(const TMetadataFacts&) const = default;
};

// Reads the file's blocks and (when options.ReadSidecarXmp) its sidecar. Never
// throws on bad data. When the thread's cancel flag is set meanwhile, the
// facts are empty and not Complete.
TMetadataFacts ReadMetadataFacts(const std::u16string& fileName, const TGeoOptions& options);
// Fills HasPosition, IsZeroIsland, MetadataSource and, when a source gave a
// position, Latitude, Longitude and Altitude, by the priority setting and the
// zero-island rule; Orientation when an EXIF block was met; CaptureTime from
// the first source in the same priority that gave a valid time (not Valid
// when none did), with the offset of a later one that gives the same
// wall-clock time when it has none; ExifThumbnail.
void ApplyMetadataFacts(const TMetadataFacts& facts, const TGeoOptions& options, TPinshot& photo);

// ReadMetadataFacts of the photo's FileName, then ApplyMetadataFacts. A
// cancelled read leaves the photo without a position, as readers that stopped
// early may have given part of the file.
void ReadPhotoMetadata(TPinshot& photo, const TGeoOptions& options);
