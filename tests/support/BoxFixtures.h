// Byte writers for ISO base media boxes: HEIF, JPEG XL and MP4 structures, and
// for WebP and PNG chunks, so a test shows its case in a few lines. Box numbers
// are written big-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

TBytes Be(std::uint64_t value, unsigned size);  // the low `size` bytes of value
TBytes Str(std::string_view text);              // the characters as bytes (use ""sv for NULs)
TBytes Cat(std::initializer_list<TBytes> parts);

// ---- boxes ----------------------------------------------------------------

TBytes Box(std::string_view type, const TBytes& payload);  // 32-bit size
TBytes FullBox(std::string_view type, std::uint8_t version, const TBytes& payload, std::uint32_t flags = 0);
TBytes LargeBox(std::string_view type, const TBytes& payload);  // size 1 and a 64-bit largesize
TBytes OpenBox(std::string_view type, const TBytes& payload);   // size 0: to the end of its range
TBytes SizedBox(std::uint32_t size, std::string_view type, const TBytes& payload);  // any size field
TBytes Ftyp(std::string_view brand);

// ---- HEIF -----------------------------------------------------------------

// "infe": version 2 writes a 16-bit item ID, version 3 a 32-bit one; versions
// 0 and 1 write the same bytes as version 2 (which readers must not match).
TBytes Infe(std::uint8_t version, std::uint32_t itemId, std::string_view itemType);
// "iinf" with the entry count (16-bit in version 0, else 32-bit) and entries.
TBytes Iinf(std::uint8_t version, const std::vector<TBytes>& entries);

struct TIlocExtent {
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
    std::uint64_t Index = 0;  // written in versions 1 and 2 when the index size is not 0
};
struct TIlocItem {
    std::uint32_t ItemId = 0;
    std::vector<TIlocExtent> Extents;
    std::uint16_t ConstructionMethod = 0;  // versions 1 and 2
    std::uint16_t DataReferenceIndex = 0;
    std::uint64_t BaseOffset = 0;
};
struct TIlocSizes {  // field sizes in bytes (nibbles of bytes 4 and 5)
    unsigned Offset = 4;
    unsigned Length = 4;
    unsigned BaseOffset = 0;
    unsigned Index = 0;
};
TBytes Iloc(std::uint8_t version, const TIlocSizes& sizes, const std::vector<TIlocItem>& items);
// Top-level "meta" full box with a "hdlr" for "pict" and the given children.
TBytes HeifMeta(const std::vector<TBytes>& children);
// An EXIF item payload (or JPEG XL "Exif" payload): the 32-bit TIFF header
// offset, then the bytes.
TBytes ExifPayload(std::uint32_t tiffHeaderOffset, const TBytes& bytes);
// "ftyp", meta, then "mdat" holding mdatPayload. makeMeta gets the file offset
// of the mdat payload, so extents can point into it.
TBytes HeifFile(const std::function<TBytes(std::uint64_t mdatPayloadOffset)>& makeMeta, const TBytes& mdatPayload);

// ---- JPEG XL --------------------------------------------------------------

TBytes JxlSignature();  // the 12-byte "JXL " signature box
// "brob": the original box type, then its payload Brotli-compressed.
TBytes Brob(std::string_view type, const TBytes& payload);
TBytes BrotliCompress(const TBytes& data);

// ---- Canon CR3 --------------------------------------------------------------

TBytes UuidBox(const TBytes& uuid, const TBytes& payload);  // "uuid": the 16-byte UUID, then the payload
TBytes CanonUuid();                                         // 85c0b687-820f-11e0-8111-f4ce462b6a48
// "ftyp" brand "crx ", "moov" holding the Canon "uuid" box with these
// children (CMT1...), then "mdat" with a few bytes.
TBytes Cr3File(const std::vector<TBytes>& canonBoxes);

// ---- MP4 ------------------------------------------------------------------

// A user-data text item (16-bit length, 16-bit language, text), e.g. ©xyz.
TBytes UserDataText(std::string_view type, std::string_view text);
TBytes Xyz(std::string_view text);  // moov/udta/©xyz
// "keys" full box: entry count and one "mdta" entry per name.
TBytes Keys(const std::vector<std::string_view>& names);
// An "ilst" item whose type is the 1-based key index.
TBytes IlstItem(std::uint32_t keyIndex, const TBytes& children);
TBytes Data(std::string_view text);  // "data": type 1 (UTF-8), locale 0, text
// "loci" with raw 16.16 values, an optional place name and a version byte.
TBytes Loci(std::int32_t longitudeRaw, std::int32_t latitudeRaw, std::int32_t altitudeRaw,
            std::string_view name = "", std::uint8_t version = 0);

// ---- WebP and PNG ---------------------------------------------------------

// A RIFF chunk: type, little-endian size, payload and a pad byte when the size is odd.
TBytes RiffChunk(std::string_view type, const TBytes& payload);
// "RIFF", the size of what follows, "WEBP", then the chunks.
TBytes WebpFile(std::initializer_list<TBytes> chunks);
// A PNG chunk: big-endian size, type, payload and a CRC of zeros (not checked).
TBytes PngChunk(std::string_view type, const TBytes& payload);
// The PNG signature, an IHDR, the chunks and IEND.
TBytes PngFile(std::initializer_list<TBytes> chunks);
// The text payload of a tEXt/zTXt keyword (with its NUL).
TBytes Keyword(std::string_view keyword);
TBytes Zlib(const TBytes& bytes);  // zlib-compressed at the default level
// ImageMagick's raw profile text: "\n<name>\n<length>\n" and hex lines of 72 digits.
std::string RawProfile(std::string_view name, const TBytes& bytes);

// ---- MP4 telemetry --------------------------------------------------------

// An MP4 whose telemetry track ("trak" with handler "meta" and sample entry
// sampleEntry) holds the chunks' samples: "ftyp", "mdat" with each chunk
// after 16 filler bytes (so chunk offsets are not consecutive), then "moov"
// with moovChildren, a video track ("vide", "avc1") and the telemetry track.
// Its sample table: "stsz" with each size, "stsc" with a run wherever the
// samples per chunk change, "stco" (or "co64").
struct TTelemetryMp4 {
    std::vector<std::vector<TBytes>> Chunks{};
    std::vector<TBytes> MoovChildren{};
    bool Co64 = false;
    std::string_view SampleEntry = "gpmd";
};
TBytes TelemetryMp4(const TTelemetryMp4& layout);
// The top-level KLV items of a raw GPMF stream (one "DEVC" per sample of its track).
std::vector<TBytes> GpmfSamples(const TBytes& stream);
