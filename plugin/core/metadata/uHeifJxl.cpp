#include "metadata/uHeifJxl.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "metadata/uBrob.h"
#include "uCancel.h"

// ---- HEIF -----------------------------------------------------------------

namespace {

using TBytes = std::vector<std::uint8_t>;

// The item ID of the first "infe" (version 2 or 3) whose item type is "Exif".
std::optional<std::uint64_t> FindExifItemId(std::span<const std::uint8_t> b, const TBoxHeader& iinf)
{
    const unsigned version = b[iinf.DataStart];
    std::size_t pos = iinf.DataStart + 4;
    std::uint64_t count = 0;  // not needed: the child boxes are walked to the end of "iinf"
    if (!ReadN(b, pos, iinf.BoxEnd, count, version == 0 ? 2 : 4)) return std::nullopt;
    TBoxHeader infe;
    for (std::size_t at = pos; BoxAt(b, at, iinf.BoxEnd, infe); at = infe.BoxEnd) {
        if (!infe.Is("infe") || infe.PayloadSize() < 4) continue;
        const unsigned infeVersion = b[infe.DataStart];
        if (infeVersion != 2 && infeVersion != 3) continue;  // versions 0 and 1 carry no item type
        std::size_t p = infe.DataStart + 4;
        std::uint64_t itemId = 0;
        if (!ReadN(b, p, infe.BoxEnd, itemId, infeVersion == 2 ? 2 : 4)) continue;
        if (infe.BoxEnd - p < 6) continue;
        if (std::memcmp(&b[p + 2], "Exif", 4) == 0) return itemId;  // after the protection index
    }
    return std::nullopt;
}

struct TIlocItem {
    std::uint64_t ItemId = 0;
    std::uint64_t ConstructionMethod = 0;
    std::uint64_t DataReferenceIndex = 0;
    std::uint64_t BaseOffset = 0;
};

// Checks one extent of the EXIF item and appends its bytes to exifData:
// method 0 reads them from the file, method 1 copies them out of "idat".
bool AppendExtent(std::span<const std::uint8_t> b, const std::optional<TBoxHeader>& idat, const TIlocItem& item,
                  std::uint64_t extentOffset, std::uint64_t extentLength, TByteSource& stream, TBytes& exifData)
{
    if (item.DataReferenceIndex != 0 || item.ConstructionMethod > 1) return false;
    if (item.ConstructionMethod == 1 && !idat) return false;
    if (extentOffset > UINT64_MAX - item.BaseOffset) return false;
    const std::uint64_t location = item.BaseOffset + extentOffset;
    if (extentLength > MaxHeifExifItem - exifData.size()) return false;
    const auto length = static_cast<std::size_t>(extentLength);
    if (item.ConstructionMethod == 1) {
        const std::uint64_t idatSize = idat->PayloadSize();
        if (location > idatSize || extentLength > idatSize - location) return false;
        const auto first = b.begin() + static_cast<std::ptrdiff_t>(idat->DataStart + location);
        exifData.insert(exifData.end(), first, first + static_cast<std::ptrdiff_t>(length));
        return true;
    }
    const std::uint64_t fileSize = stream.Size();
    if (location > fileSize || extentLength > fileSize - location) return false;
    const std::size_t old = exifData.size();
    exifData.resize(old + length);
    return stream.ReadAt(location, exifData.data() + old, length) == length;
}

// The item payload starts with a 32-bit offset of the TIFF header measured
// from the end of that field; keeps the bytes from the TIFF header on.
bool TakeTiffPart(TBytes& data)
{
    if (data.size() < 4) return false;
    const std::uint64_t h = BigEndian32(data.data());
    if (h > data.size() - 4) return false;
    data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(4 + h));
    return true;
}

// Walks "iloc" item by item; any field that does not read ends the walk with
// false, also in items before the EXIF item.
bool AssembleExifItem(std::span<const std::uint8_t> b, const TBoxHeader& iloc, const std::optional<TBoxHeader>& idat,
                      std::uint64_t exifItemId, TByteSource& stream, TBytes& exifData)
{
    const unsigned version = b[iloc.DataStart];
    if (version > 2) return false;
    const unsigned offsetSize = b[iloc.DataStart + 4] >> 4;
    const unsigned lengthSize = b[iloc.DataStart + 4] & 15;
    const unsigned baseOffsetSize = b[iloc.DataStart + 5] >> 4;
    const unsigned indexSize = version >= 1 ? b[iloc.DataStart + 5] & 15 : 0;
    const unsigned idSize = version == 2 ? 4 : 2;
    std::size_t pos = iloc.DataStart + 6;
    const auto read = [&](std::uint64_t& value, unsigned size) { return ReadN(b, pos, iloc.BoxEnd, value, size); };

    std::uint64_t itemCount = 0;
    if (!read(itemCount, idSize) || itemCount < 1 || itemCount > MaxIlocItems) return false;
    for (std::uint64_t i = 0; i < itemCount; ++i) {
        TIlocItem item;
        std::uint64_t extentCount = 0;
        if (!read(item.ItemId, idSize)) return false;
        if (version >= 1) {
            if (!read(item.ConstructionMethod, 2)) return false;
            item.ConstructionMethod &= 15;
        }
        if (!read(item.DataReferenceIndex, 2) || !read(item.BaseOffset, baseOffsetSize) || !read(extentCount, 2))
            return false;
        if (extentCount > MaxIlocExtents) return false;
        const bool isExif = item.ItemId == exifItemId;
        for (std::uint64_t e = 0; e < extentCount; ++e) {
            std::uint64_t extentIndex = 0, extentOffset = 0, extentLength = 0;
            if (!read(extentIndex, indexSize) || !read(extentOffset, offsetSize) || !read(extentLength, lengthSize))
                return false;
            if (isExif && !AppendExtent(b, idat, item, extentOffset, extentLength, stream, exifData)) return false;
        }
        if (isExif) return TakeTiffPart(exifData);
    }
    return false;
}

bool ExtractHeifExifUnchecked(std::span<const std::uint8_t> b, TByteSource& stream, TBytes& exifData)
{
    TBoxHeader meta;
    std::size_t at = 0;
    while (BoxAt(b, at, b.size(), meta) && !meta.Is("meta")) at = meta.BoxEnd;
    if (!meta.Is("meta") || meta.PayloadSize() < 4) return false;

    std::optional<TBoxHeader> iinf, iloc, idat;
    TBoxHeader child;
    for (at = meta.DataStart + 4; BoxAt(b, at, meta.BoxEnd, child); at = child.BoxEnd) {
        if (child.Is("iinf")) iinf = child;
        else if (child.Is("iloc")) iloc = child;
        else if (child.Is("idat")) idat = child;
    }
    if (!iinf || !iloc || iinf->PayloadSize() < 6 || iloc->PayloadSize() < 8) return false;
    const auto exifItemId = FindExifItemId(b, *iinf);
    return exifItemId && AssembleExifItem(b, *iloc, idat, *exifItemId, stream, exifData);
}

}  // namespace

bool ExtractHeifExif(std::span<const std::uint8_t> b, TByteSource& stream, std::vector<std::uint8_t>& exifData)
{
    exifData.clear();
    if (ExtractHeifExifUnchecked(b, stream, exifData)) return true;
    exifData.clear();
    return false;
}

bool ExtractHeifExif(std::span<const std::uint8_t> b, plat::TReadFile& stream, std::vector<std::uint8_t>& exifData)
{
    TFileByteSource source(stream);
    return ExtractHeifExif(b, source, exifData);
}

bool ReadHeifExif(TByteSource& source, std::vector<std::uint8_t>& exifData)
{
    exifData.clear();
    bool found = false;
    WalkTopLevelBoxes(source, TMinimumBoxSize::HeaderSize, [&](const TTopLevelBox& box) {
        if (!box.Is("meta") || box.Size > MaxHeifMetaBox) return true;
        TBytes meta(static_cast<std::size_t>(box.Size));
        if (source.ReadAt(box.Start, meta.data(), meta.size()) == meta.size())
            found = ExtractHeifExif(meta, source, exifData);
        return false;
    });
    return found;
}

bool ReadHeifExif(const std::u16string& fileName, std::vector<std::uint8_t>& exifData)
{
    exifData.clear();
    plat::TReadFile file;
    if (!file.Open(fileName)) return false;
    TFileByteSource source(file);
    return ReadHeifExif(source, exifData);
}

// ---- JPEG XL --------------------------------------------------------------

namespace {

// The payload of a box; false when it is empty, larger than
// MaxJxlBoxPayload or does not read whole.
bool ReadJxlBoxPayload(TByteSource& source, const TTopLevelBox& box, TBytes& payload)
{
    const std::uint64_t payloadSize = box.Size - box.HeaderSize;
    if (payloadSize == 0 || payloadSize > MaxJxlBoxPayload) return false;
    payload.resize(static_cast<std::size_t>(payloadSize));
    return source.ReadAt(box.Start + box.HeaderSize, payload.data(), payload.size()) == payload.size();
}

// What the walk over a JPEG XL file has found so far, and the Brotli output
// it may still unpack: a file of many small "brob" boxes must not cost more
// than a few.
struct TJxlFinds {
    TBytes& Exif;
    TBytes& Xmp;
    std::size_t BrobBudget = MaxBrobFileOutput;

    static bool Wants(const char* type)
    {
        return std::memcmp(type, "Exif", 4) == 0 || std::memcmp(type, "xml ", 4) == 0;
    }
    // Keeps the payload of a box of a wanted type when it is usable.
    void Take(const char* type, TBytes payload)
    {
        if (std::memcmp(type, "xml ", 4) == 0) Xmp = std::move(payload);
        else if (TakeTiffPart(payload)) Exif = std::move(payload);
    }
};

// A "brob" box: the type of the box it packs, then a Brotli stream of that
// box's payload. Unpacked only for a metadata type, while the budget lasts.
void TakeBrobBox(TByteSource& source, const TTopLevelBox& box, TJxlFinds& finds)
{
    char packed[4];
    if (box.Size - box.HeaderSize < 4 || source.ReadAt(box.Start + box.HeaderSize, packed, 4) != 4) return;
    if (!TJxlFinds::Wants(packed) || finds.BrobBudget == 0) return;
    TBytes stream, unpacked;
    if (!ReadJxlBoxPayload(source, box, stream)) return;
    if (DecompressBrotli(std::span(stream).subspan(4), unpacked, finds.BrobBudget) && !unpacked.empty())
        finds.Take(packed, std::move(unpacked));
}

}  // namespace

void ReadJxlMetadata(TByteSource& source, std::vector<std::uint8_t>& exifData, std::vector<std::uint8_t>& xmpData)
{
    exifData.clear();
    xmpData.clear();
    TJxlFinds finds{exifData, xmpData};
    WalkTopLevelBoxes(source, TMinimumBoxSize::HeaderSize, [&](const TTopLevelBox& box) {
        TBytes payload;
        // Every box is visited, so a later box of a type replaces an earlier one.
        if (box.Is("brob")) TakeBrobBox(source, box, finds);
        else if (TJxlFinds::Wants(box.Name) && ReadJxlBoxPayload(source, box, payload))
            finds.Take(box.Name, std::move(payload));
        return true;
    });
    if (CancelRequested()) {
        exifData.clear();
        xmpData.clear();
    }
}

void ReadJxlMetadata(const std::u16string& fileName, std::vector<std::uint8_t>& exifData,
                     std::vector<std::uint8_t>& xmpData)
{
    exifData.clear();
    xmpData.clear();
    plat::TReadFile file;
    if (!file.Open(fileName)) return;
    TFileByteSource source(file);
    ReadJxlMetadata(source, exifData, xmpData);
}

TMetadataBlocks ReadHeifBlocks(const std::u16string& fileName, const TBlockRequest&)
{
    TMetadataBlocks blocks;
    std::vector<std::uint8_t> exif;
    if (ReadHeifExif(fileName, exif)) blocks.AddWhole(TBlockKind::Exif, std::move(exif));
    return blocks;
}

TMetadataBlocks ReadJxlBlocks(const std::u16string& fileName, const TBlockRequest&)
{
    TMetadataBlocks blocks;
    std::vector<std::uint8_t> exif, xmp;
    ReadJxlMetadata(fileName, exif, xmp);
    blocks.AddWhole(TBlockKind::Exif, std::move(exif));
    if (!xmp.empty()) blocks.AddWhole(TBlockKind::Xmp, std::move(xmp));
    return blocks;
}
