/*
 * Assembles image and video files in memory from nested byte strings. Be, Str and Cat produce raw
 * fields, Box and its variants put a header in front of a payload, and the format writers nest
 * these from the inside out, so each size is computed from a finished payload. Where a file stores
 * absolute offsets, as in HeifFile and TelemetryMp4, the layout before the data must be known
 * first, and the offset arithmetic has to follow the order in which the parts are joined. Inputs
 * are mostly written as given, without validation, so a caller can also produce malformed
 * structures.
 */
#include "BoxFixtures.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include <brotli/encode.h>

// Fills from the last byte backwards: Be(0x1234, 2) gives 12 34. Higher bytes that don't fit are
// dropped, and size 0 gives no bytes, which Iloc relies on for fields that are left out.
TBytes Be(std::uint64_t value, unsigned size)
{
    TBytes out(size);
    for (unsigned i = 0; i < size; ++i) out[size - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

TBytes Str(std::string_view text) { return TBytes(text.begin(), text.end()); }

TBytes Cat(std::initializer_list<TBytes> parts)
{
    TBytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Pads with spaces or cuts to exactly four bytes, so "crx" becomes "crx " and the header length
// stays fixed.
static TBytes Type(std::string_view type) { return Str((std::string(type) + "    ").substr(0, 4)); }

// The size counts the 8 header bytes too: a 5-byte payload gives 13.
TBytes Box(std::string_view type, const TBytes& payload) { return Cat({Be(8 + payload.size(), 4), Type(type), payload}); }

// Version and flags go in as the start of the payload, so Box counts them and the size is 12 plus
// the payload.
TBytes FullBox(std::string_view type, std::uint8_t version, const TBytes& payload, std::uint32_t flags)
{
    return Box(type, Cat({Be(version, 1), Be(flags, 3), payload}));
}

// The header is 16 bytes here, as the 64-bit size follows the type, and the size includes it.
TBytes LargeBox(std::string_view type, const TBytes& payload)
{
    return Cat({Be(1, 4), Type(type), Be(16 + payload.size(), 8), payload});
}

// Anything the caller appends after this box in the same range reads as part of it, so it belongs
// last.
TBytes OpenBox(std::string_view type, const TBytes& payload) { return Cat({Be(0, 4), Type(type), payload}); }

// The size is written as given, without adding the header or comparing it with the payload, so the
// two may disagree.
TBytes SizedBox(std::uint32_t size, std::string_view type, const TBytes& payload)
{
    return Cat({Be(size, 4), Type(type), payload});
}

// The brand appears twice, as major brand and as the only compatible one, around a zero minor
// version; the box is 20 bytes.
TBytes Ftyp(std::string_view brand) { return Box("ftyp", Cat({Type(brand), Be(0, 4), Type(brand)})); }

TBytes Infe(std::uint8_t version, std::uint32_t itemId, std::string_view itemType)
{
    const unsigned idSize = version == 3 ? 4 : 2;
    // item ID, protection index, item type, empty item name
    return FullBox("infe", version, Cat({Be(itemId, idSize), Be(0, 2), Type(itemType), Be(0, 1)}));
}

TBytes Iinf(std::uint8_t version, const std::vector<TBytes>& entries)
{
    TBytes payload = Be(entries.size(), version == 0 ? 2 : 4);
    for (const auto& e : entries) payload.insert(payload.end(), e.begin(), e.end());
    return FullBox("iinf", version, payload);
}

TBytes Iloc(std::uint8_t version, const TIlocSizes& sizes, const std::vector<TIlocItem>& items)
{
    // The item count below uses the same width as the IDs: 32 bits in version 2, otherwise 16.
    const unsigned idSize = version == 2 ? 4 : 2;
    // Version 0 has no extent index, so its size is forced to 0 and the index writes below add
    // nothing.
    const unsigned indexSize = version >= 1 ? sizes.Index : 0;
    // Two sizes share a byte, so each must fit in 4 bits: the default offset and length sizes of 4
    // give 0x44.
    TBytes payload = Cat({Be(sizes.Offset << 4 | sizes.Length, 1), Be(sizes.BaseOffset << 4 | indexSize, 1),
                          Be(items.size(), idSize)});
    for (const auto& item : items) {
        TBytes fields = Be(item.ItemId, idSize);
        if (version >= 1) fields = Cat({fields, Be(item.ConstructionMethod, 2)});
        fields = Cat({fields, Be(item.DataReferenceIndex, 2), Be(item.BaseOffset, sizes.BaseOffset),
                      Be(item.Extents.size(), 2)});
        // The order within an extent is fixed: index, offset, length.
        for (const auto& e : item.Extents)
            fields = Cat({fields, Be(e.Index, indexSize), Be(e.Offset, sizes.Offset), Be(e.Length, sizes.Length)});
        payload.insert(payload.end(), fields.begin(), fields.end());
    }
    return FullBox("iloc", version, payload);
}

TBytes HeifMeta(const std::vector<TBytes>& children)
{
    // pre_defined, handler type, reserved, empty name
    TBytes payload = FullBox("hdlr", 0, Cat({Be(0, 4), Type("pict"), Be(0, 12), Be(0, 1)}));
    for (const auto& c : children) payload.insert(payload.end(), c.begin(), c.end());
    return FullBox("meta", 0, payload);
}

TBytes ExifPayload(std::uint32_t tiffHeaderOffset, const TBytes& bytes) { return Cat({Be(tiffHeaderOffset, 4), bytes}); }

// Calls makeMeta twice, first with 0 just to measure its size. The callback must therefore return
// the same length for any offset, or the extents miss their data.
TBytes HeifFile(const std::function<TBytes(std::uint64_t)>& makeMeta, const TBytes& mdatPayload)
{
    // The meta size does not depend on the offsets written into it.
    const TBytes ftyp = Ftyp("heic");
    // The 8 is the "mdat" header: with a 20-byte "ftyp" and a 100-byte meta, the payload starts at
    // 128.
    const std::uint64_t mdatPayloadOffset = ftyp.size() + makeMeta(0).size() + 8;
    return Cat({ftyp, makeMeta(mdatPayloadOffset), Box("mdat", mdatPayload)});
}

TBytes JxlSignature() { return Box("JXL ", {0x0D, 0x0A, 0x87, 0x0A}); }

TBytes BrotliCompress(const TBytes& data)
{
    TBytes out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    // Passed in as the capacity of the buffer and returned as the bytes used, to which out is then
    // cut. On failure the result is empty.
    std::size_t size = out.size();
    // A middle quality keeps large fixtures quick to build.
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(), data.data(), &size, out.data()))
        return {};
    out.resize(size);
    return out;
}

// The original type is written without padding, so it must be passed with all four characters.
TBytes Brob(std::string_view type, const TBytes& payload) { return Box("brob", Cat({Str(type), BrotliCompress(payload)})); }

TBytes UuidBox(const TBytes& uuid, const TBytes& payload) { return Box("uuid", Cat({uuid, payload})); }

TBytes CanonUuid()
{
    return {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0, 0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
}

TBytes Cr3File(const std::vector<TBytes>& canonBoxes)
{
    TBytes children;
    for (const auto& box : canonBoxes) children.insert(children.end(), box.begin(), box.end());
    return Cat({Ftyp("crx "), Box("moov", UuidBox(CanonUuid(), children)), Box("mdat", Str("raw data"))});
}

// The length covers the text only, not the language field or the box header.
TBytes UserDataText(std::string_view type, std::string_view text)
{
    return Box(type, Cat({Be(text.size(), 2), Be(0x15C7, 2), Str(text)}));
}

// The sign is the single byte A9, not its two-byte UTF-8 form. The escape ends there because "x"
// is no hex digit. Only the item is written; the caller wraps it in "udta".
TBytes Xyz(std::string_view text) { return UserDataText("\xA9xyz", text); }

TBytes Keys(const std::vector<std::string_view>& names)
{
    TBytes payload = Be(names.size(), 4);
    for (const auto name : names) {
        // A key entry has the same layout as a box, a size that includes itself, then "mdta", so
        // Box can write it. The order of names sets the indexes for IlstItem, starting at 1.
        const TBytes entry = Box("mdta", Str(name));
        payload.insert(payload.end(), entry.begin(), entry.end());
    }
    return FullBox("keys", 0, payload);
}

TBytes IlstItem(std::uint32_t keyIndex, const TBytes& children)
{
    const TBytes type = Be(keyIndex, 4);
    // The type is a number such as 00 00 00 01, so the view needs its explicit length; a C string
    // would end at the first zero byte.
    return Box(std::string_view(reinterpret_cast<const char*>(type.data()), 4), children);
}

TBytes Data(std::string_view text) { return Box("data", Cat({Be(1, 4), Be(0, 4), Str(text)})); }

// Longitude comes before latitude. Raw values are degrees times 65536, so 11.5 is 753664, and the
// casts keep the two's complement bits of negative ones.
TBytes Loci(std::int32_t longitudeRaw, std::int32_t latitudeRaw, std::int32_t altitudeRaw, std::string_view name,
            std::uint8_t version)
{
    // language, name with its NUL, role, position, astronomical body "earth", empty notes
    return FullBox("loci", version,
                   Cat({Be(0x55C4, 2), Str(name), Be(0, 1), Be(0, 1), Be(static_cast<std::uint32_t>(longitudeRaw), 4),
                        Be(static_cast<std::uint32_t>(latitudeRaw), 4), Be(static_cast<std::uint32_t>(altitudeRaw), 4),
                        Str("earth"), Be(0, 1), Be(0, 1)}));
}

static TBytes Le32(std::uint64_t value)
{
    const TBytes big = Be(value, 4);
    return TBytes(big.rbegin(), big.rend());
}

TBytes RiffChunk(std::string_view type, const TBytes& payload)
{
    // Unlike a box size, this one leaves out the 8 header bytes and also the pad: a 5-byte payload
    // says 5 but takes 6 bytes.
    return Cat({Type(type), Le32(payload.size()), payload, TBytes(payload.size() % 2, 0)});
}

TBytes WebpFile(std::initializer_list<TBytes> chunks)
{
    const TBytes body = Cat({Str("WEBP"), Cat(chunks)});
    // The size includes "WEBP" but not the 8 bytes before it, so a file without chunks says 4.
    return Cat({Str("RIFF"), Le32(body.size()), body});
}

TBytes PngChunk(std::string_view type, const TBytes& payload)
{
    return Cat({Be(payload.size(), 4), Type(type), payload, Be(0, 4)});
}

TBytes PngFile(std::initializer_list<TBytes> chunks)
{
    // Width 1, height 1, 8 bits per sample, colour type 2 (RGB), then zeros for compression,
    // filter and interlace: 13 bytes. PngFile adds no image data.
    const TBytes ihdr = Cat({Be(1, 4), Be(1, 4), Be(8, 1), Be(2, 1), Be(0, 3)});
    return Cat({TBytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, PngChunk("IHDR", ihdr), Cat(chunks),
                PngChunk("IEND", {})});
}

TBytes Keyword(std::string_view keyword) { return Cat({Str(keyword), Be(0, 1)}); }

TBytes Zlib(const TBytes& bytes)
{
    // compress takes the capacity in size and puts the real length there, hence the resize. An
    // error gives empty bytes.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    TBytes out(size);
    if (compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) return {};
    out.resize(size);
    return out;
}

std::string RawProfile(std::string_view name, const TBytes& bytes)
{
    std::string text = "\n" + std::string(name) + "\n" + std::string(8, ' ') + std::to_string(bytes.size());
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Also true for the first byte, which ends the length line. 40 bytes give one line of 72
        // digits and one of 8.
        if (i % 36 == 0) text += '\n';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text + "\n";
}

// ---- MP4 telemetry --------------------------------------------------------

namespace {

TBytes Join(const std::vector<TBytes>& parts)
{
    TBytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Nests the tables at trak/mdia/minf/stbl behind a single sample description. The handler is
// written unpadded, so it needs four characters.
TBytes Trak(std::string_view handler, std::string_view sampleEntry, const TBytes& tables)
{
    const TBytes hdlr = FullBox("hdlr", 0, Cat({Be(0, 4), Str(handler), Be(0, 12), Be(0, 1)}));
    const TBytes stsd = FullBox("stsd", 0, Cat({Be(1, 4), Box(sampleEntry, Be(1, 8))}));
    return Box("trak", Box("mdia", Cat({hdlr, Box("minf", Box("stbl", Cat({stsd, tables})))})));
}

// Walks the chunks just as TelemetryMp4 writes them, with at as the running file offset. The 16
// added per chunk must equal the filler there, or every chunk offset is wrong.
TBytes SampleTables(const TTelemetryMp4& layout, std::uint64_t firstChunkOffset)
{
    TBytes sizes, runs, offsets;
    std::uint32_t sampleCount = 0, runCount = 0, previousPerChunk = 0;
    std::uint64_t at = firstChunkOffset;
    for (std::size_t c = 0; c < layout.Chunks.size(); ++c) {
        const auto& chunk = layout.Chunks[c];
        at += 16;
        const TBytes offset = Be(at, layout.Co64 ? 8 : 4);
        offsets.insert(offsets.end(), offset.begin(), offset.end());
        for (const auto& sample : chunk) {
            const TBytes size = Be(sample.size(), 4);
            sizes.insert(sizes.end(), size.begin(), size.end());
            at += sample.size();
            ++sampleCount;
        }
        // A run covers all following chunks until the next one. Chunks of 2, 2 and 1 samples give
        // runs at chunk 1 and chunk 3. Testing c == 0 writes the first run even if that chunk is
        // empty.
        if (c == 0 || chunk.size() != previousPerChunk) {
            const TBytes run = Cat({Be(c + 1, 4), Be(chunk.size(), 4), Be(1, 4)});
            runs.insert(runs.end(), run.begin(), run.end());
            ++runCount;
        }
        previousPerChunk = static_cast<std::uint32_t>(chunk.size());
    }
    // The leading 0 in "stsz" says that sizes differ, so a table of them follows.
    return Cat({FullBox("stsz", 0, Cat({Be(0, 4), Be(sampleCount, 4), sizes})),
                FullBox("stsc", 0, Cat({Be(runCount, 4), runs})),
                FullBox(layout.Co64 ? "co64" : "stco", 0, Cat({Be(layout.Chunks.size(), 4), offsets}))});
}

}  // namespace

TBytes TelemetryMp4(const TTelemetryMp4& layout)
{
    const TBytes ftyp = Ftyp("mp41");
    TBytes mdat;
    for (const auto& chunk : layout.Chunks) {
        const TBytes filler(16, 0xEE);
        mdat.insert(mdat.end(), filler.begin(), filler.end());
        for (const auto& sample : chunk) mdat.insert(mdat.end(), sample.begin(), sample.end());
    }
    // One sample of 4 bytes at the start of "mdat", which lies inside the first chunk's filler.
    // The nonzero size in "stsz" applies to every sample, so no table follows.
    const TBytes video = Trak("vide", "avc1", Cat({FullBox("stsz", 0, Cat({Be(4, 4), Be(1, 4)})),
                                                   FullBox("stsc", 0, Cat({Be(1, 4), Be(1, 4), Be(1, 4), Be(1, 4)})),
                                                   FullBox("stco", 0, Cat({Be(1, 4), Be(ftyp.size() + 8, 4)}))}));
    // "mdat" stands before "moov", so offsets depend only on "ftyp": 20 + 8 = 28, and the first
    // telemetry sample lies at 44.
    const TBytes telemetry = Trak("meta", layout.SampleEntry, SampleTables(layout, ftyp.size() + 8));
    return Cat({ftyp, Box("mdat", mdat), Box("moov", Cat({Join(layout.MoovChildren), video, telemetry}))});
}

std::vector<TBytes> GpmfSamples(const TBytes& stream)
{
    std::vector<TBytes> samples;
    // Each pass advances by at least the 8-byte header, so the loop ends even on zero-length
    // items. Fewer than 8 trailing bytes are dropped.
    for (std::size_t at = 0; at + 8 <= stream.size();) {
        // Item size times a 16-bit repeat count. The padding to 4 bytes is not included, so the
        // next line adds it: 5 becomes 8. An item that runs past the stream is cut at its end.
        const std::size_t length = std::size_t{stream[at + 5]} * ((std::size_t{stream[at + 6]} << 8) | stream[at + 7]);
        const std::size_t end = std::min(stream.size(), at + 8 + (length + 3) / 4 * 4);
        samples.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return samples;
}
