#include "metadata/uMetadata.h"

#include <algorithm>
#include <array>

#include "metadata/uCameraRaw.h"
#include "metadata/uCr3.h"
#include "metadata/uExif.h"
#include "metadata/uHeifJxl.h"
#include "metadata/uMetadataBlocks.h"
#include "metadata/uVideoPosition.h"
#include "metadata/uWebpPng.h"
#include "metadata/uXmp.h"
#include "model/uMediaKinds.h"
#include "uCancel.h"
#include "uPlatform.h"

namespace {

// ---- kind → reader ----------------------------------------------------------

struct TReaderRow {
    TMediaKind Kind;
    TContainerReader Read;
};

// One row per media kind; a new container is one row and one reader.
constexpr TReaderRow ContainerReaders[] = {
    {TMediaKind::Jpeg, &ReadJpegBlocks},        {TMediaKind::JpegXl, &ReadJxlBlocks},
    {TMediaKind::Heif, &ReadHeifBlocks},        {TMediaKind::Video, &ReadVideoBlocks},
    {TMediaKind::CameraRaw, &ReadCameraRawBlocks}, {TMediaKind::Cr3, &ReadCr3Blocks},
    {TMediaKind::Webp, &ReadWebpBlocks},        {TMediaKind::Png, &ReadPngBlocks},
};

// A name of no media kind (a manifest may list one) is read as JPEG.
TContainerReader ReaderFor(TMediaKind kind)
{
    for (const TReaderRow& row : ContainerReaders)
        if (row.Kind == kind) return row.Read;
    return &ReadJpegBlocks;
}

// ---- blocks → candidates ------------------------------------------------------

// Slots 1..3, numbered as msExif, msEmbeddedXmp, msSidecarXmp; slot 0 unused.
using TCandidates = std::array<TCoordinateCandidate, 4>;

// What the blocks and the sidecar of one file gave: the candidates, the
// scratch record every parse writes into (see uMetadataBlocks.h on order),
// and whether an EXIF block was met, whose orientation then counts.
struct TParsed {
    TCandidates Candidates{};
    TMetadataSource ExifSlotSource = msExif;  // msContainer when the container's position fills it
    TPinshot Scratch;
    bool MetExif = false;
};

void Store(TParsed& parsed, TMetadataSource slot)
{
    const TPinshot& value = parsed.Scratch;
    parsed.Candidates[slot] = {true, value.Latitude, value.Longitude, value.Altitude};
}

void ParsePacket(const TMetadataBlocks& blocks, const TMetadataBlock& block, TParsed& parsed)
{
    const auto packet = blocks.View(block).Bytes(block.Offset, block.Length);
    if (!packet || packet->empty()) return;
    const std::u16string text = XmpBytesToText(*packet);
    if (block.Kind == TBlockKind::App1Packet && !HasXmpMeta(text)) return;
    if (ParseXmp(text, parsed.Scratch)) Store(parsed, msEmbeddedXmp);
}

void ParseBlock(const TMetadataBlocks& blocks, const TMetadataBlock& block, const TGeoOptions& options,
                TParsed& parsed)
{
    TPinshot& scratch = parsed.Scratch;
    switch (block.Kind) {
    case TBlockKind::Exif:
        if (ParseExif(blocks.View(block), block.Offset, scratch, block.Magic)) Store(parsed, msExif);
        parsed.MetExif = true;
        break;
    case TBlockKind::ExifOrientation:
        ParseExif(blocks.View(block), block.Offset, scratch, block.Magic);
        parsed.MetExif = true;
        break;
    case TBlockKind::GpsTiff:
        if (ParseGpsTiff(blocks.View(block), block.Offset, scratch)) Store(parsed, msExif);
        break;
    case TBlockKind::Xmp:
    case TBlockKind::App1Packet:
        if (options.ReadEmbeddedXmp) ParsePacket(blocks, block, parsed);
        break;
    }
}

void ParseBlocks(const TMetadataBlocks& blocks, const TGeoOptions& options, TParsed& parsed)
{
    if (const auto& position = blocks.Position) {
        parsed.Scratch.Latitude = position->Latitude;
        parsed.Scratch.Longitude = position->Longitude;
        parsed.Scratch.Altitude = position->Altitude;
        Store(parsed, msExif);
        parsed.ExifSlotSource = msContainer;
    }
    for (const TMetadataBlock& block : blocks.Blocks) ParseBlock(blocks, block, options, parsed);
}

void ReadSidecar(const std::u16string& fileName, TParsed& parsed)
{
    const std::u16string sidecar = SidecarPath(fileName);
    if (plat::FileExists(sidecar) && ParseXmp(LoadSidecarText(sidecar), parsed.Scratch))
        Store(parsed, msSidecarXmp);
}

// ---- candidates → position ------------------------------------------------------

void TakeByPriority(const TParsed& parsed, const TGeoOptions& options, TPinshot& photo)
{
    const int count = std::clamp(options.MetadataPriorityCount, 0, 3);
    for (int i = 0; i < count; ++i) {
        const int slot = options.MetadataPriority[i];
        if (slot < msExif || slot > msSidecarXmp || !parsed.Candidates[slot].Available) continue;
        const TCoordinateCandidate& candidate = parsed.Candidates[slot];
        photo.Latitude = candidate.Latitude;
        photo.Longitude = candidate.Longitude;
        photo.Altitude = candidate.Altitude;
        photo.MetadataSource = slot == msExif ? parsed.ExifSlotSource : static_cast<TMetadataSource>(slot);
        photo.HasPosition = true;
        return;
    }
}

// The 0°, 0° placeholder that some cameras write without a fix (-0.0 too).
void SetAsideZeroIsland(const TGeoOptions& options, TPinshot& photo)
{
    if (photo.HasPosition && options.IgnoreZeroIsland && photo.Latitude == 0.0 && photo.Longitude == 0.0) {
        photo.HasPosition = false;
        photo.IsZeroIsland = true;
    }
}

}  // namespace

void ReadPhotoMetadata(TPinshot& photo, const TGeoOptions& options)
{
    photo.HasPosition = false;
    photo.IsZeroIsland = false;
    photo.MetadataSource = msNone;

    const TContainerReader read = ReaderFor(MediaKindOf(photo.FileName));
    const TMetadataBlocks blocks = read(photo.FileName, TBlockRequest{options.ReadEmbeddedXmp});
    if (CancelRequested()) return;
    TParsed parsed;
    ParseBlocks(blocks, options, parsed);
    if (parsed.MetExif) photo.Orientation = parsed.Scratch.Orientation;
    if (options.ReadSidecarXmp) ReadSidecar(photo.FileName, parsed);
    TakeByPriority(parsed, options, photo);
    SetAsideZeroIsland(options, photo);
}
