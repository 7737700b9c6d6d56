// The one record every container reader returns: the metadata blocks of a
// file (EXIF or TIFF structures and XMP packets) in the order they are parsed,
// and a position the container itself stores. ReadPhotoMetadata picks the
// reader by the file's media kind, parses the blocks, adds the sidecar and
// chooses by priority; a new container is one reader and one row of its table.
//
// The order is part of the result: every block is parsed into one scratch
// photo, and a candidate keeps the altitude that an earlier block left there
// (XMP carries none), as does the sidecar read after all blocks. The first
// block of a slot that gives a capture time gives the slot's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "metadata/uByteSource.h"
#include "model/uCaptureTime.h"
#include "model/uPinshotTypes.h"

// Which numbers a TIFF header may carry after its byte-order mark: 42 only
// (EXIF blocks, TIFF files), or also those of the camera files that use a
// number of their own (ORF "IIRO", "IIRS", "MMOR"; RW2 0x55).
enum class TTiffMagic { Standard, CameraRaw };

// How a block is parsed.
enum class TBlockKind : std::uint8_t {
    Exif,             // TIFF/EXIF structure: a position (msExif), the orientation and a capture time
    ExifOrientation,  // TIFF/EXIF structure read for its orientation and capture time only (CR3 CMT1)
    ExifIfd,          // TIFF structure whose first IFD is the EXIF IFD (CR3 CMT2): a capture time (msExif)
    GpsTiff,          // TIFF structure whose first IFD is the GPS IFD (CR3 CMT4): a position (msExif)
    Xmp,              // XMP packet (msEmbeddedXmp), read when embedded XMP is on
    App1Packet,       // JPEG APP1 payload: as Xmp, but only when its text holds "<x:xmpmeta"
};

struct TMetadataBlock {
    TBlockKind Kind = TBlockKind::Exif;
    std::size_t Bytes = 0;    // index of its bytes in TMetadataBlocks::Bytes
    std::int64_t Offset = 0;  // the TIFF header, or the first byte of the packet
    // Bytes of a packet; of a JPEG's EXIF block those of its segment from the
    // TIFF header on. A TIFF structure may point anywhere in its bytes.
    std::int64_t Length = 0;
    TTiffMagic Magic = TTiffMagic::Standard;
};

// A position stored by the container, not in a block (videos): it fills the
// EXIF slot and is reported as Source. Altitude 0 when none is stored.
// The container's capture time (TMetadataBlocks::Time) fills the EXIF slot too.
struct TContainerPosition {
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0;
    TMetadataSource Source = msContainer;  // msTelemetry for a video's first telemetry fix
};

struct TMetadataBlocks {
    std::vector<TLoadedBytes> Bytes;    // what the blocks are read from; several blocks may share one
    std::vector<TMetadataBlock> Blocks;  // in parse order
    std::optional<TContainerPosition> Position;  // taken before the blocks
    TCaptureTime Time;                            // the container's; taken before the blocks
    bool HasTelemetryPath = false;                // a video with a GPS telemetry track

    // Keeps bytes that blocks added next refer to; returns their index.
    std::size_t AddBytes(TLoadedBytes bytes);
    // Adds a block that is the whole of bytes: a TIFF header or a packet at 0.
    void AddWhole(TBlockKind kind, std::vector<std::uint8_t> bytes);
    TByteView View(const TMetadataBlock& block) const { return Bytes[block.Bytes].View(); }
};

// What a reader is asked for beyond the blocks it always reads.
struct TBlockRequest {
    bool Xmp = true;  // the JPEG reader loads APP1 packets only when they will be parsed
};

// A container reader: the blocks of the named file; no blocks and no position
// when it cannot be opened or holds none. Never throws on bad data.
using TContainerReader = TMetadataBlocks (*)(const std::u16string& fileName, const TBlockRequest& request);
