/*
 * Collects up to three small TIFF payloads from a box-structured file without loading the rest.
 * ReadCr3Metadata walks the top-level boxes to "moov", ReadMoov finds the Canon box among its
 * children, and ReadCanonBoxes copies the CMT payloads out of it. The walk visitors return true to
 * go on and false to stop. A failure at one level leaves the fields concerned empty, and
 * ReadCr3Blocks passes such empty payloads on.
 */
#include "metadata/uCr3.h"

#include <cstring>

#include "metadata/uBoxWalk.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr std::uint8_t CanonUuid[16] = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                        0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};

std::uint64_t PayloadStart(const TTopLevelBox& box) { return box.Start + box.HeaderSize; }
std::uint64_t BoxEnd(const TTopLevelBox& box) { return box.Start + box.Size; }

bool HasCrxBrand(TByteSource& source, const TTopLevelBox& ftyp)
{
    char brand[4] = {};
    return ftyp.Size >= ftyp.HeaderSize + 4 && source.ReadAt(PayloadStart(ftyp), brand, 4) == 4 &&
           std::memcmp(brand, "crx ", 4) == 0;
}

bool IsCanonUuid(TByteSource& source, const TTopLevelBox& box)
{
    std::uint8_t uuid[16] = {};
    return box.Is("uuid") && box.Size >= box.HeaderSize + 16 && source.ReadAt(PayloadStart(box), uuid, 16) == 16 &&
           std::memcmp(uuid, CanonUuid, 16) == 0;
}

TBytes ReadPayload(TByteSource& source, const TTopLevelBox& box)
{
    const std::uint64_t size = box.Size - box.HeaderSize;
    // The limit is tested before the buffer is sized, so a huge declared size costs no allocation.
    // A short read gives an empty payload, not a partly filled one.
    if (size > MaxCr3TiffBox) return {};
    TBytes payload(static_cast<std::size_t>(size));
    if (source.ReadAt(PayloadStart(box), payload.data(), payload.size()) != payload.size()) return {};
    return payload;
}

void ReadCanonBoxes(TByteSource& source, const TTopLevelBox& uuid, TCr3Metadata& metadata)
{
    // The 16 bytes of the UUID come before the child boxes. The visitor does not stop at a match,
    // so a repeated CMT box replaces the payload read earlier, even with an empty one.
    WalkBoxes(source, PayloadStart(uuid) + 16, BoxEnd(uuid), TMinimumBoxSize::HeaderSize, [&](const TTopLevelBox& box) {
        if (box.Is("CMT1")) metadata.Ifd0 = ReadPayload(source, box);
        else if (box.Is("CMT2")) metadata.Exif = ReadPayload(source, box);
        else if (box.Is("CMT4")) metadata.Gps = ReadPayload(source, box);
        return true;
    });
}

// The first Canon "uuid" box among the children of "moov".
void ReadMoov(TByteSource& source, const TTopLevelBox& moov, TCr3Metadata& metadata)
{
    WalkBoxes(source, PayloadStart(moov), BoxEnd(moov), TMinimumBoxSize::HeaderSize, [&](const TTopLevelBox& box) {
        if (!IsCanonUuid(source, box)) return true;
        ReadCanonBoxes(source, box, metadata);
        return false;
    });
}

}  // namespace

TCr3Metadata ReadCr3Metadata(TByteSource& source)
{
    TCr3Metadata metadata;
    bool first = true;
    WalkTopLevelBoxes(source, TMinimumBoxSize::HeaderSize, [&](const TTopLevelBox& box) {
        // The first box has to be "ftyp" with the brand in its first four payload bytes; otherwise
        // the walk stops at once and the metadata stays empty.
        if (first && !(box.Is("ftyp") && HasCrxBrand(source, box))) return false;
        first = false;
        if (!box.Is("moov")) return true;
        ReadMoov(source, box, metadata);
        return false;
    });
    return metadata;
}

TCr3Metadata ReadCr3Metadata(const std::u16string& fileName)
{
    plat::TReadFile file;
    if (!file.Open(fileName)) return {};
    TFileByteSource source(file);
    return ReadCr3Metadata(source);
}

TMetadataBlocks ReadCr3Blocks(const std::u16string& fileName, const TBlockRequest&)
{
    TCr3Metadata cr3 = ReadCr3Metadata(fileName);
    TMetadataBlocks blocks;
    blocks.AddWhole(TBlockKind::ExifIfd, std::move(cr3.Exif));
    blocks.AddWhole(TBlockKind::ExifOrientation, std::move(cr3.Ifd0));
    blocks.AddWhole(TBlockKind::GpsTiff, std::move(cr3.Gps));
    return blocks;
}
