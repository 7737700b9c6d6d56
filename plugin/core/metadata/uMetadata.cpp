#include "metadata/uMetadata.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "metadata/uCameraRaw.h"
#include "metadata/uCr3.h"
#include "metadata/uExif.h"
#include "metadata/uHeifJxl.h"
#include "metadata/uVideoPosition.h"
#include "metadata/uWebpPng.h"
#include "metadata/uXmp.h"
#include "uPlatform.h"
#include "uStrings.h"

namespace {

// Slots 1..3, numbered as msExif, msEmbeddedXmp, msSidecarXmp; slot 0 unused.
using TCandidates = std::array<TCoordinateCandidate, 4>;

void StoreCandidate(TCandidates& candidates, int index, const TPinshot& value)
{
    candidates[index] = {true, value.Latitude, value.Longitude, value.Altitude};
}

// Working state of one call: the candidate slots, the scratch record that all
// readers write into, and the orientation of the last EXIF attempt of the
// JPEG segments (committed only once the file prefix sufficed).
struct TReadState {
    TCandidates Candidates{};
    std::optional<TPinshot> Scratch;
    std::optional<std::int32_t> Orientation;
};

// In every ANSI code page an ASCII character comes only from its own ASCII
// byte, so a segment whose text holds "<x:xmpmeta" holds these bytes too.
// Testing the bytes first spares converting every EXIF segment to text.
bool MayHoldXmpMeta(std::span<const std::uint8_t> bytes)
{
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return raw.find("<x:xmpmeta") != std::string_view::npos;
}

void ReadJpegSegments(const TByteView& b, const TGeoOptions& options, TReadState& state)
{
    state.Candidates = {};
    state.Orientation.reset();
    TPinshot& scratch = state.Scratch.emplace();
    WalkJpegSegments(b, [&](const TJpegSegment& segment) {
        if (segment.Marker != 0xE1) return true;
        if (segment.Exif) {
            if (ParseExif(b, segment.Position + 10, scratch)) StoreCandidate(state.Candidates, msExif, scratch);
            state.Orientation = scratch.Orientation;
        }
        if (options.ReadEmbeddedXmp) {
            // Every APP1 segment is tested for a packet, the EXIF one included.
            const auto payload = b.Bytes(segment.PayloadStart(), segment.PayloadLength());
            if (payload && MayHoldXmpMeta(*payload)) {
                const std::u16string text = XmpBytesToText(*payload);
                if (HasXmpMeta(text) && ParseXmp(text, scratch))
                    StoreCandidate(state.Candidates, msEmbeddedXmp, scratch);
            }
        }
        return true;
    });
}

// The orientation is taken only from a file that has an EXIF block, as for JPEG.
void ReadWebpPngCandidates(TPinshot& photo, const TGeoOptions& options, TReadState& state)
{
    TPinshot& scratch = *state.Scratch;
    std::vector<std::uint8_t> exif;
    std::vector<std::uint8_t> xmp;
    ReadWebpPngMetadata(photo.FileName, exif, xmp);
    if (!exif.empty()) {
        if (ParseExif(exif, 0, scratch)) StoreCandidate(state.Candidates, msExif, scratch);
        photo.Orientation = scratch.Orientation;
    }
    if (options.ReadEmbeddedXmp && !xmp.empty() && ParseXmp(XmpBytesToText(xmp), scratch))
        StoreCandidate(state.Candidates, msEmbeddedXmp, scratch);
}

}  // namespace

void ReadPhotoMetadata(TPinshot& photo, const TGeoOptions& options)
{
    photo.HasPosition = false;
    photo.IsZeroIsland = false;
    photo.MetadataSource = msNone;

    const std::u16string extension = AsciiLowerCase(FileExtension(photo.FileName));
    const bool isVideo = extension == u".mp4" || extension == u".mov" || extension == u".m4v" || extension == u".3gp";
    const bool isHeif = extension == u".heic" || extension == u".heif" || extension == u".hif" || extension == u".avif";
    const bool isJxl = extension == u".jxl";
    const bool isCameraRaw = IsCameraRawExtension(extension);
    const bool isCr3 = extension == u".cr3";
    const bool isWebpPng = IsWebpOrPngName(photo.FileName);

    TReadState state;
    TCandidates& candidates = state.Candidates;
    if (isVideo || isHeif || isJxl || isCameraRaw || isCr3 || isWebpPng) {
        TPinshot& scratch = state.Scratch.emplace();
        if (isVideo && ReadVideoPosition(photo.FileName, scratch)) StoreCandidate(candidates, msExif, scratch);
        if (isHeif) {
            std::vector<std::uint8_t> exif;
            if (ReadHeifExif(photo.FileName, exif)) {
                if (ParseExif(exif, 0, scratch)) StoreCandidate(candidates, msExif, scratch);
                photo.Orientation = scratch.Orientation;
            }
        }
        if (isJxl) {
            std::vector<std::uint8_t> exif;
            std::vector<std::uint8_t> xmp;
            ReadJxlMetadata(photo.FileName, exif, xmp);
            if (ParseExif(exif, 0, scratch)) StoreCandidate(candidates, msExif, scratch);
            photo.Orientation = scratch.Orientation;
            if (options.ReadEmbeddedXmp && !xmp.empty() && ParseXmp(XmpBytesToText(xmp), scratch))
                StoreCandidate(candidates, msEmbeddedXmp, scratch);
        }
        if (isCameraRaw) {
            scratch.Orientation = photo.Orientation;  // kept when the file has no TIFF structure
            if (ReadCameraRawExif(photo.FileName, scratch)) StoreCandidate(candidates, msExif, scratch);
            photo.Orientation = scratch.Orientation;
        }
        if (isCr3) {
            const TCr3Metadata cr3 = ReadCr3Metadata(photo.FileName);
            ParseExif(cr3.Ifd0, 0, scratch);
            photo.Orientation = scratch.Orientation;
            if (ParseGpsTiff(cr3.Gps, 0, scratch)) StoreCandidate(candidates, msExif, scratch);
        }
        if (isWebpPng) ReadWebpPngCandidates(photo, options, state);
    } else {
        // Only the leading part of the file is read, as far as the segments
        // reach; the result is that of the whole file.
        ReadFilePrefix(photo.FileName, [&](const TByteView& b) { ReadJpegSegments(b, options, state); });
        if (state.Orientation) photo.Orientation = *state.Orientation;
    }
    TPinshot& scratch = *state.Scratch;

    if (options.ReadSidecarXmp) {
        const std::u16string sidecar = SidecarPath(photo.FileName);
        if (plat::FileExists(sidecar) && ParseXmp(LoadSidecarText(sidecar), scratch))
            StoreCandidate(candidates, msSidecarXmp, scratch);
    }

    const int count = std::clamp(options.MetadataPriorityCount, 0, 3);
    for (int i = 0; i < count; ++i) {
        const int slot = options.MetadataPriority[i];
        if (slot < msExif || slot > msSidecarXmp || !candidates[slot].Available) continue;
        photo.Latitude = candidates[slot].Latitude;
        photo.Longitude = candidates[slot].Longitude;
        photo.Altitude = candidates[slot].Altitude;
        photo.MetadataSource = (slot == msExif && isVideo) ? msContainer : static_cast<TMetadataSource>(slot);
        photo.HasPosition = true;
        break;
    }

    // The 0°, 0° placeholder that some cameras write without a fix (-0.0 too).
    if (photo.HasPosition && options.IgnoreZeroIsland && photo.Latitude == 0.0 && photo.Longitude == 0.0) {
        photo.HasPosition = false;
        photo.IsZeroIsland = true;
    }
}
