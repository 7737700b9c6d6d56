/*
 * Reads a media file's metadata in two stages: container blocks become facts, then facts become
 * the position, capture time and orientation of a photo. ReadMetadataFacts does the file access:
 * it picks a reader by media kind, parses the reader's blocks and adds the sidecar. Each source
 * fills its own candidate slot, so nothing is chosen at that point. ApplyMetadataFacts opens no
 * file and chooses among the slots by the priority in the options. The options act in both stages,
 * so facts read with an XMP source switched off hold nothing of that source, even if later applied
 * with it switched on.
 */
#include "metadata/uMetadata.h"

#include <algorithm>
#include <array>
#include <vector>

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

// ---- blocks → facts ------------------------------------------------------------

// The facts being gathered and the scratch record every parse writes into
// (see uMetadataBlocks.h on order).
struct TParsed {
    TMetadataFacts Facts;
    // Shared by all parses of one file: what an earlier block wrote stays here until a later parse
    // overwrites it.
    TPinshot Scratch;
};

// Called only after a parse has put a position in range into Scratch. A later call for the same
// slot replaces the earlier position, whereas StoreTime keeps the first time.
void Store(TParsed& parsed, TMetadataSource slot)
{
    const TPinshot& value = parsed.Scratch;
    TCoordinateCandidate& candidate = parsed.Facts.Candidates[slot];
    candidate.Available = true;
    candidate.Latitude = value.Latitude;
    candidate.Longitude = value.Longitude;
    candidate.Altitude = value.Altitude;
}

// The first capture time a slot's sources give is the slot's.
void StoreTime(TParsed& parsed, TMetadataSource slot, const TCaptureTime& time)
{
    TCaptureTime& kept = parsed.Facts.Candidates[slot].Time;
    if (!kept.Valid) kept = time;
}

// The time is stored even when the text gives no position, since a slot's time and position are
// chosen independently later.
void ParseXmpText(std::u16string_view text, TMetadataSource slot, TParsed& parsed)
{
    if (ParseXmp(text, parsed.Scratch)) Store(parsed, slot);
    StoreTime(parsed, slot, ParseXmpTime(text));
}

void ParsePacket(const TMetadataBlocks& blocks, const TMetadataBlock& block, TParsed& parsed)
{
    const auto packet = blocks.View(block).Bytes(block.Offset, block.Length);
    if (!packet || packet->empty()) return;
    const std::u16string text = XmpBytesToText(*packet);
    // The reader picks APP1 packets by a byte search, so they are checked again once decoded;
    // packets of kind Xmp are parsed without this test.
    if (block.Kind == TBlockKind::App1Packet && !HasXmpMeta(text)) return;
    ParseXmpText(text, msEmbeddedXmp, parsed);
}

void ParseBlock(const TMetadataBlocks& blocks, const TMetadataBlock& block, const TGeoOptions& options,
                TParsed& parsed)
{
    TPinshot& scratch = parsed.Scratch;
    switch (block.Kind) {
    case TBlockKind::Exif:
        if (ParseExif(blocks.View(block), block.Offset, scratch, block.Magic)) Store(parsed, msExif);
        StoreTime(parsed, msExif, ReadExifCaptureTime(blocks.View(block), block.Offset, block.Magic));
        // Set even when the parse found no position or the block is empty. The JPEG XL reader
        // relies on this: it adds an empty EXIF block so that the orientation still counts as
        // known.
        parsed.Facts.HasOrientation = true;
        break;
    case TBlockKind::ExifOrientation:
        // The result is dropped on purpose: this kind supplies orientation and time, and its
        // position must not become a candidate.
        ParseExif(blocks.View(block), block.Offset, scratch, block.Magic);
        StoreTime(parsed, msExif, ReadExifCaptureTime(blocks.View(block), block.Offset, block.Magic));
        parsed.Facts.HasOrientation = true;
        break;
    case TBlockKind::ExifIfd:
        StoreTime(parsed, msExif, ReadExifIfdCaptureTime(blocks.View(block), block.Offset));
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
    // A position the reader found itself shares the EXIF slot; its Source is kept so that
    // TakeByPriority can report the real origin.
    if (const auto& position = blocks.Position) {
        parsed.Scratch.Latitude = position->Latitude;
        parsed.Scratch.Longitude = position->Longitude;
        parsed.Scratch.Altitude = position->Altitude;
        Store(parsed, msExif);
        parsed.Facts.ExifSlotSource = position->Source;
    }
    parsed.Facts.HasTelemetryPath = blocks.HasTelemetryPath;
    // Must come before the block loop: StoreTime keeps the first valid time, so the container's
    // own time wins over those in its blocks.
    StoreTime(parsed, msExif, blocks.Time);
    for (const TMetadataBlock& block : blocks.Blocks) ParseBlock(blocks, block, options, parsed);
    // Taken after all blocks, so the last orientation written to Scratch is the one kept.
    if (parsed.Facts.HasOrientation) parsed.Facts.Orientation = parsed.Scratch.Orientation;
}

// The thumbnail of the first EXIF segment of a JPEG that has one wholly inside
// that segment, as LoadExifThumbnail takes it. A JPEG's blocks are read from
// the file's prefix, so their offsets are the file's.
void LocateJpegThumbnail(const TMetadataBlocks& blocks, TMetadataFacts& facts)
{
    for (const TMetadataBlock& block : blocks.Blocks) {
        if (block.Kind != TBlockKind::Exif) continue;
        const auto segment = blocks.View(block).Bytes(block.Offset, block.Length);
        if (!segment) continue;
        // The view covers this segment alone, with the TIFF header at index 0, so a thumbnail
        // reaching past the segment is not found.
        const TByteView view(*segment);
        std::int64_t start = 0, count = 0;
        int width = 0, height = 0;
        if (!FindExifThumbnail(view, 0, start, count) || !ReadJpegFrameSize(view, start, count, width, height) ||
            width <= 0 || height <= 0)
            continue;
        // Turns the segment-relative start into a file offset: a TIFF header at 12 and a thumbnail
        // at 500 within it give 512.
        facts.ThumbnailOffset = block.Offset + start;
        facts.ThumbnailLength = count;
        facts.ThumbnailWidth = width;
        facts.ThumbnailHeight = height;
        return;
    }
}

void ReadSidecar(const std::u16string& fileName, TParsed& parsed)
{
    const std::u16string sidecar = SidecarPath(fileName);
    if (plat::FileExists(sidecar)) ParseXmpText(LoadSidecarText(sidecar), msSidecarXmp, parsed);
}

// ---- facts → position ------------------------------------------------------

bool SlotEnabled(int slot, const TGeoOptions& options)
{
    if (slot == msEmbeddedXmp) return options.ReadEmbeddedXmp;
    if (slot == msSidecarXmp) return options.ReadSidecarXmp;
    return slot == msExif;
}

// The slots in priority order that the settings read, whatever they gave.
std::vector<int> SlotsByPriority(const TGeoOptions& options)
{
    std::vector<int> slots;
    const int count = std::clamp(options.MetadataPriorityCount, 0, 3);
    for (int i = 0; i < count; ++i) {
        const int slot = options.MetadataPriority[i];
        // The range test comes first because the slot later indexes Candidates; a value outside
        // the three sources is skipped.
        if (slot >= msExif && slot <= msSidecarXmp && SlotEnabled(slot, options)) slots.push_back(slot);
    }
    return slots;
}

void TakeByPriority(const TMetadataFacts& facts, const TGeoOptions& options, TPinshot& photo)
{
    for (const int slot : SlotsByPriority(options)) {
        if (!facts.Candidates[slot].Available) continue;
        const TCoordinateCandidate& candidate = facts.Candidates[slot];
        photo.Latitude = candidate.Latitude;
        photo.Longitude = candidate.Longitude;
        photo.Altitude = candidate.Altitude;
        photo.MetadataSource = slot == msExif ? facts.ExifSlotSource : static_cast<TMetadataSource>(slot);
        photo.HasPosition = true;
        return;
    }
}

// The first valid time by priority. Without an offset it takes the offset of
// a later source that states the same wall-clock time to the second (an XMP
// copy of an EXIF time often drops the offset EXIF keeps).
void TakeTimeByPriority(const TMetadataFacts& facts, const TGeoOptions& options, TPinshot& photo)
{
    const std::vector<int> slots = SlotsByPriority(options);
    const auto chosen =
        std::find_if(slots.begin(), slots.end(), [&](int slot) { return facts.Candidates[slot].Time.Valid; });
    if (chosen == slots.end()) return;
    TCaptureTime time = facts.Candidates[*chosen].Time;
    for (auto later = chosen + 1; later != slots.end() && !time.HasOffset; ++later) {
        const TCaptureTime& other = facts.Candidates[*later].Time;
        // Whole seconds are compared: LocalMs 5250 and 5900 both give 5, so the offset is
        // borrowed, while 6100 gives 6 and is not. The chosen time keeps its own milliseconds.
        if (other.Valid && other.HasOffset && other.LocalMs / 1000 == time.LocalMs / 1000) {
            time.OffsetMinutes = other.OffsetMinutes;
            time.HasOffset = true;
        }
    }
    photo.CaptureTime = time;
}

// The 0°, 0° placeholder that some cameras write without a fix (-0.0 too).
void SetAsideZeroIsland(const TGeoOptions& options, TPinshot& photo)
{
    // Judges only the position already chosen, so a zero position in the first available slot does
    // not fall back to a lower-priority source. The coordinates themselves stay in the photo.
    if (photo.HasPosition && options.IgnoreZeroIsland && photo.Latitude == 0.0 && photo.Longitude == 0.0) {
        photo.HasPosition = false;
        photo.IsZeroIsland = true;
    }
}

}  // namespace

TMetadataFacts ReadMetadataFacts(const std::u16string& fileName, const TGeoOptions& options)
{
    const TContainerReader read = ReaderFor(MediaKindOf(fileName));
    const TMetadataBlocks blocks = read(fileName, TBlockRequest{options.ReadEmbeddedXmp});
    TParsed parsed;
    // A cancelled read can leave blocks missing, so the facts are marked incomplete instead of
    // passing for a file without metadata.
    if (CancelRequested()) {
        parsed.Facts.Complete = false;
        return parsed.Facts;
    }
    ParseBlocks(blocks, options, parsed);
    // Compares the reader, not the media kind, so names of unknown kind that fell back to the JPEG
    // reader are covered too.
    if (read == &ReadJpegBlocks) LocateJpegThumbnail(blocks, parsed.Facts);
    if (options.ReadSidecarXmp) ReadSidecar(fileName, parsed);
    return parsed.Facts;
}

void ApplyMetadataFacts(const TMetadataFacts& facts, const TGeoOptions& options, TPinshot& photo)
{
    photo.HasPosition = false;
    photo.IsZeroIsland = false;
    photo.MetadataSource = msNone;
    photo.CaptureTime = {};
    photo.HasTelemetryPath = false;
    // Stands after the resets: incomplete facts clear an old position and time but leave
    // Orientation and ExifThumbnail as they were.
    if (!facts.Complete) return;
    if (facts.HasOrientation) photo.Orientation = facts.Orientation;
    photo.HasTelemetryPath = facts.HasTelemetryPath;
    photo.ExifThumbnail = {facts.ThumbnailOffset, facts.ThumbnailLength, facts.ThumbnailWidth, facts.ThumbnailHeight};
    TakeByPriority(facts, options, photo);
    TakeTimeByPriority(facts, options, photo);
    SetAsideZeroIsland(options, photo);
}

void ReadPhotoMetadata(TPinshot& photo, const TGeoOptions& options)
{
    ApplyMetadataFacts(ReadMetadataFacts(photo.FileName, options), options, photo);
}
