/*
 * Walks the chunks of a WebP or PNG file from header to header and extracts one EXIF and one XMP
 * block. ReadBlock loads a wanted chunk under a size cap, and TakeExif accepts EXIF only with a
 * TIFF header; PNG text chunks first pass through ReadPngTextChunk, which unpacks zlib data and
 * hex profiles. An output that is still empty means "not found yet", so a rejected block leaves
 * room for a later one and the first usable block wins. Chunk limits and the thread's cancel flag
 * bound the walk. ReadWebpBlocks and ReadPngBlocks wrap the same readers for the metadata block
 * interface.
 */
#include "metadata/uWebpPng.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "model/uMediaKinds.h"
#include "uBytes.h"
#include "uCancel.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// A chunk type is four bytes without a terminating NUL, so exactly four are compared.
bool SameType(const std::uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

// The count bytes at offset; nullopt when the block is larger than a
// metadata chunk may be or does not read whole.
std::optional<TBytes> ReadBlock(TByteSource& source, std::uint64_t offset, std::uint64_t count)
{
    // The count comes from the file, so it is checked before it sizes an allocation. A count of
    // zero gives an empty block, not nullopt.
    if (count > MaxMetadataChunk) return std::nullopt;
    TBytes bytes(static_cast<std::size_t>(count));
    if (count > 0 && source.ReadAt(offset, bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    return bytes;
}

// Keeps block as the EXIF block when it starts at a TIFF header, possibly
// behind the "Exif\0\0" that some writers carry over from JPEG.
void TakeExif(TBytes block, TBytes& exifData)
{
    // The explicit length keeps the two NULs in the prefix; a plain literal would end at the first
    // one. The same holds for the "MM" header below, which would shrink to two letters.
    if (StartsWith(block, std::string_view("Exif\0\0", 6))) block.erase(block.begin(), block.begin() + 6);
    if (StartsWith(block, "II*\0") || StartsWith(block, std::string_view("MM\0*", 4))) exifData = std::move(block);
}

// ---- PNG text chunks ----------------------------------------------------------

constexpr std::size_t MaxPngKeyword = 79;

// Where a text chunk's keyword ends (its NUL), read from the first bytes of
// the chunk alone; nullopt when there is no keyword.
std::optional<std::string> ReadPngKeyword(TByteSource& source, std::uint64_t payload, std::uint64_t size)
{
    // Room for the longest keyword and its NUL, 80 bytes. If no NUL is among them, the chunk is
    // passed over.
    char head[MaxPngKeyword + 1];
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof head));
    const std::size_t got = source.ReadAt(payload, head, want);
    const std::string_view text(head, got);
    const std::size_t nul = text.find('\0');
    // A NUL at index 0 would be an empty keyword. For "XML:com.adobe.xmp" the NUL is at 17, so the
    // returned string's size is also the position of the NUL in the chunk.
    if (nul == std::string_view::npos || nul == 0) return std::nullopt;
    return std::string(text.substr(0, nul));
}

std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The text of an "iTXt" chunk: keyword, compression flag and method,
// language tag, translated keyword, then the text (zlib when flagged).
std::optional<TBytes> ITxtText(const TBytes& chunk, std::size_t keywordEnd)
{
    // With the keyword's NUL at 17, the flag is at 18, the method at 19 and the language tag
    // starts at 20. If both tag and translated keyword are empty, their NULs are at 20 and 21 and
    // the text starts at 22.
    std::size_t pos = keywordEnd + 1;
    if (chunk.size() < pos + 2) return std::nullopt;
    const bool compressed = chunk[pos] != 0;
    // The method byte counts only for compressed text, where 0 (zlib) is the sole method accepted.
    if (compressed && chunk[pos + 1] != 0) return std::nullopt;
    pos += 2;
    for (int field = 0; field < 2; ++field) {  // language tag, translated keyword
        const std::size_t nul = AsText(chunk).find('\0', pos);
        if (nul == std::string_view::npos) return std::nullopt;
        pos = nul + 1;
    }
    // pos is at most the chunk's size, because it lies one past a NUL that was found; the text may
    // therefore be empty but never out of range.
    const std::span<const std::uint8_t> text = std::span(chunk).subspan(pos);
    if (compressed) return InflateCapped(text, MaxInflatedChunk);
    return TBytes(text.begin(), text.end());
}

// The text of a "tEXt" chunk, or of a "zTXt" chunk (method byte 0, then zlib).
std::optional<TBytes> LatinText(const TBytes& chunk, std::size_t keywordEnd, bool compressed)
{
    // This relies on keywordEnd being the index of a NUL inside the chunk; otherwise the subspan
    // could start beyond its end.
    const std::span<const std::uint8_t> rest = std::span(chunk).subspan(keywordEnd + 1);
    if (!compressed) return TBytes(rest.begin(), rest.end());
    if (rest.empty() || rest[0] != 0) return std::nullopt;
    return InflateCapped(rest.subspan(1), MaxInflatedChunk);
}

// Both keywords lead to the same hex decoding; a leading "Exif\0\0" in the decoded bytes is
// removed by TakeExif.
bool IsRawExifProfile(std::string_view keyword)
{
    return keyword == "Raw profile type exif" || keyword == "Raw profile type APP1";
}

void ReadPngTextChunk(TByteSource& source, const std::uint8_t* type, std::uint64_t payload, std::uint64_t size,
                      TBytes& exifData, TBytes& xmpData)
{
    const bool isITxt = SameType(type, "iTXt");
    const bool isTExt = SameType(type, "tEXt");
    const bool isZTxt = SameType(type, "zTXt");
    if (!isITxt && !isTExt && !isZTxt) return;
    // The keyword is read first, so that text chunks of other keywords cost a few bytes.
    const auto keyword = ReadPngKeyword(source, payload, size);
    if (!keyword) return;
    // XMP is taken from "iTXt" alone and EXIF from "tEXt" and "zTXt" alone, each just while its
    // output is empty.
    const bool wantXmp = isITxt && *keyword == "XML:com.adobe.xmp" && xmpData.empty();
    const bool wantExif = !isITxt && IsRawExifProfile(*keyword) && exifData.empty();
    if (!wantXmp && !wantExif) return;
    // The chunk is read again from its start, keyword included, so the keyword's length still
    // locates what follows it.
    const auto chunk = ReadBlock(source, payload, size);
    if (!chunk) return;
    if (wantXmp) {
        if (auto text = ITxtText(*chunk, keyword->size())) xmpData = std::move(*text);
        return;
    }
    const auto text = LatinText(*chunk, keyword->size(), isZTxt);
    if (!text) return;
    // Three layers come off in turn: zlib for "zTXt", then the hex text, then the check for a TIFF
    // header. A failure in any of them leaves exifData as it was.
    if (auto profile = DecodeRawProfile(AsText(*text))) TakeExif(std::move(*profile), exifData);
}

// RAII owner of a zlib inflate stream.
class TInflater {
public:
    // The stream is zeroed by its initializer before this runs, which makes zlib use its default
    // allocators.
    TInflater() { ready_ = inflateInit(&stream_) == Z_OK; }
    ~TInflater()
    {
        if (ready_) inflateEnd(&stream_);
    }
    // A copy would share the zlib state, and both destructors would release it.
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    bool Ready() const { return ready_; }
    z_stream& Stream() { return stream_; }

private:
    z_stream stream_{};
    bool ready_ = false;
};

// Returns -1 for a character that is not a hex digit, which the decoder tells apart from the value
// 0.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> InflateCapped(std::span<const std::uint8_t> compressed,
                                                       std::size_t maxOutput)
{
    // Both sizes are bounded before they are narrowed to uInt below.
    if (compressed.size() > MaxMetadataChunk || maxOutput > MaxMetadataChunk) return std::nullopt;
    TInflater inflater;
    if (!inflater.Ready()) return std::nullopt;
    z_stream& z = inflater.Stream();
    z.next_in = const_cast<Bytef*>(compressed.data());  // zlib only reads its input
    z.avail_in = static_cast<uInt>(compressed.size());
    TBytes out;
    // One byte beyond maxOutput shows a stream that does not end in time.
    while (out.size() <= maxOutput && !CancelRequested()) {
        const std::size_t used = out.size();
        // The buffer doubles from 4096 up to the limit plus one. For a maxOutput of 10000 the
        // sizes are 4096, 8192 and 10001; filling the last ends the loop without a result.
        out.resize(std::min(maxOutput + 1, std::max<std::size_t>(4096, used * 2)));
        // Set anew in each round, since the resize may have moved the buffer. The input position
        // stays in the stream between rounds.
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(out.size() - used);
        const int result = inflate(&z, Z_NO_FLUSH);
        // Cuts the buffer to the bytes really written, so that the next round continues right
        // behind them.
        out.resize(out.size() - z.avail_out);
        if (result == Z_STREAM_END && out.size() <= maxOutput) return out;
        // Truncated input ends here too: once it is used up, inflate can make no progress and
        // reports Z_BUF_ERROR instead of Z_OK.
        if (result != Z_OK) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> DecodeRawProfile(std::string_view text)
{
    // "\n<name>\n<spaces><length>\n"
    std::size_t pos = text.find_first_not_of("\r\n");
    if (pos == std::string_view::npos) return std::nullopt;
    pos = text.find('\n', pos);
    if (pos == std::string_view::npos) return std::nullopt;
    // When nothing follows the name line, pos becomes npos; the digit loop then does not run and
    // the missing digits give nullopt.
    pos = text.find_first_not_of(" \t\r\n", pos);
    std::uint64_t length = 0;
    int digits = 0;
    // Ten digits at most keep the length far from overflowing 64 bits.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 10; ++pos, ++digits)
        length = length * 10 + static_cast<std::uint64_t>(text[pos] - '0');
    if (digits == 0 || length > MaxMetadataChunk) return std::nullopt;

    TBytes bytes;
    // Two hex digits make a byte, so the remaining text limits the reservation: a claimed length
    // of 50000 with 200 characters left reserves 100 bytes.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, (text.size() - pos) / 2)));
    // The first digit of a pair, or -1 when none is waiting. It survives white space, so a pair
    // may be split across lines; '4' then '9' gives 4 * 16 + 9 = 73.
    int high = -1;
    for (; pos < text.size() && bytes.size() < length; ++pos) {
        const char c = text[pos];
        const int value = HexValue(c);
        if (value < 0) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            return std::nullopt;
        }
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
            high = -1;
        }
    }
    // A single digit left over at the end is dropped.
    return bytes;
}

void ReadWebpMetadata(TByteSource& source, std::vector<std::uint8_t>& exifData, std::vector<std::uint8_t>& xmpData)
{
    exifData.clear();
    xmpData.clear();
    const std::uint64_t fileSize = source.Size();
    std::uint8_t header[12];
    // The four bytes between "RIFF" and "WEBP" hold the container's size, which is not used; the
    // real file size bounds the walk.
    if (fileSize < 12 || source.ReadAt(0, header, 12) != 12 || !SameType(header, "RIFF") ||
        !SameType(header + 8, "WEBP"))
        return;
    std::uint64_t at = 12;
    for (std::uint32_t count = 0; count < MaxRiffChunks && BytesFit(fileSize, at, 8); ++count) {
        std::uint8_t chunk[8];
        if (CancelRequested() || source.ReadAt(at, chunk, 8) != 8) return;
        const std::uint64_t payload = at + 8;
        const std::uint64_t size = LoadLittleEndian(chunk + 4, 4);
        if (!BytesFit(fileSize, payload, size)) return;
        if (SameType(chunk, "EXIF") && exifData.empty()) {
            if (auto block = ReadBlock(source, payload, size)) TakeExif(std::move(*block), exifData);
        } else if (SameType(chunk, "XMP ") && xmpData.empty()) {
            if (auto block = ReadBlock(source, payload, size)) xmpData = std::move(*block);
        }
        if (!exifData.empty() && !xmpData.empty()) return;
        // A chunk at 12 with 5 payload bytes has its payload at 20 and ends at 25; the padding
        // byte puts the next header at 26.
        at = payload + size + (size & 1);  // chunks start at even offsets
    }
}

void ReadPngMetadata(TByteSource& source, std::vector<std::uint8_t>& exifData, std::vector<std::uint8_t>& xmpData)
{
    exifData.clear();
    xmpData.clear();
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::uint64_t fileSize = source.Size();
    std::uint8_t head[8];
    if (fileSize < 8 || source.ReadAt(0, head, 8) != 8 || std::memcmp(head, signature, 8) != 0) return;
    std::uint64_t at = 8;
    for (std::uint32_t count = 0; count < MaxPngChunks && BytesFit(fileSize, at, 8); ++count) {
        std::uint8_t chunk[8];
        if (CancelRequested() || source.ReadAt(at, chunk, 8) != 8) return;
        const std::uint64_t payload = at + 8;
        const std::uint64_t size = BigEndian32(chunk);
        const std::uint8_t* type = chunk + 4;
        // PNG lengths end at 2^31 - 1. A larger one, or one that runs past the file, means the
        // position can no longer be relied on, so the walk ends with what was found.
        if (size > 0x7FFFFFFF || !BytesFit(fileSize, payload, size) || SameType(type, "IEND")) return;
        const bool isExif = SameType(type, "eXIf");
        if (isExif && exifData.empty()) {
            if (auto block = ReadBlock(source, payload, size)) TakeExif(std::move(*block), exifData);
        }
        // EXIF can come from "eXIf" or from a text chunk; whichever usable one is first in the
        // file is kept.
        if (!isExif) ReadPngTextChunk(source, type, payload, size, exifData, xmpData);
        if (!exifData.empty() && !xmpData.empty()) return;
        // The 4-byte CRC follows the payload. A first chunk at 8 with 13 payload bytes leads to 16
        // + 13 + 4 = 33.
        at = payload + size + 4;  // the CRC is not checked
    }
}

void ReadWebpPngMetadata(const std::u16string& fileName, std::vector<std::uint8_t>& exifData,
                         std::vector<std::uint8_t>& xmpData)
{
    exifData.clear();
    xmpData.clear();
    const TMediaKind kind = MediaKindOf(fileName);
    plat::TReadFile file;
    // The kind is tested first, so files with other names are not opened. The reader still checks
    // the signature, so a file whose content does not match its name yields nothing.
    if ((kind != TMediaKind::Webp && kind != TMediaKind::Png) || !file.Open(fileName)) return;
    TFileByteSource source(file);
    if (kind == TMediaKind::Webp) ReadWebpMetadata(source, exifData, xmpData);
    else ReadPngMetadata(source, exifData, xmpData);
}

namespace {

using TChunkReader = void (*)(TByteSource& source, std::vector<std::uint8_t>& exifData,
                              std::vector<std::uint8_t>& xmpData);

// Shared by both container readers; the read function alone decides the format, without a look at
// the file name. A file that does not open gives no blocks.
TMetadataBlocks ReadChunkBlocks(const std::u16string& fileName, TChunkReader read)
{
    TMetadataBlocks blocks;
    plat::TReadFile file;
    if (!file.Open(fileName)) return blocks;
    TFileByteSource source(file);
    std::vector<std::uint8_t> exif, xmp;
    read(source, exif, xmp);
    if (!exif.empty()) blocks.AddWhole(TBlockKind::Exif, std::move(exif));
    if (!xmp.empty()) blocks.AddWhole(TBlockKind::Xmp, std::move(xmp));
    return blocks;
}

}  // namespace

// The request is ignored: blocks that were found are added whole whatever it asks for.
TMetadataBlocks ReadWebpBlocks(const std::u16string& fileName, const TBlockRequest&)
{
    return ReadChunkBlocks(fileName, &ReadWebpMetadata);
}

TMetadataBlocks ReadPngBlocks(const std::u16string& fileName, const TBlockRequest&)
{
    return ReadChunkBlocks(fileName, &ReadPngMetadata);
}
