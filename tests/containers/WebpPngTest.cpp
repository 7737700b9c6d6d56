/*
 * Checks how EXIF and XMP blocks are pulled out of WebP and PNG files. Chunk helpers build a file
 * in memory, and Read passes it to the reader for that format with both outputs pre-filled, so
 * stale content shows up as a mismatch. The remaining tests cover the size caps, cancellation and
 * the number of bytes read from disk. Bad or missing metadata is expected to give empty outputs
 * rather than an error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BoxFixtures.h"
#include "metadata/uWebpPng.h"
#include "TestSupport.h"
#include "uCancel.h"
#include "uTextFiles.h"

using namespace std::literals;

namespace {

// A big-endian TIFF header and one data byte, 9 bytes in all. The sv suffix keeps the NULs, which
// a plain C string would end at. The literal is split because \x08A would be read as a single hex
// escape.
const TBytes TiffA = Str("MM\0*\0\0\0\x08" "A"sv);
const TBytes TiffB = Str("II*\0\x08\0\0\0" "B"sv);
const TBytes Packet = Str("<x:xmpmeta>X</x:xmpmeta>");
// Six bytes, including both NULs; readers have to strip them so that the result starts at the TIFF
// header.
const TBytes ExifPrefix = Str("Exif\0\0"sv);

struct TResult {
    TBytes Exif, Xmp;
    bool operator==(const TResult&) const = default;
};

// GoogleTest prints failed comparisons with this operator, so it shows the sizes instead of
// dumping the raw bytes.
std::ostream& operator<<(std::ostream& out, const TResult& r)
{
    return out << "EXIF " << r.Exif.size() << " bytes, XMP " << r.Xmp.size() << " bytes";
}

// Both outputs start as "stale", so a case that expects nothing passes only if the reader clears
// them.
TResult Read(TByteSource& source, bool webp)
{
    TResult r{Str("stale"), Str("stale")};
    if (webp) ReadWebpMetadata(source, r.Exif, r.Xmp);
    else ReadPngMetadata(source, r.Exif, r.Xmp);
    return r;
}

TResult Read(const TBytes& file, bool webp)
{
    TMemoryByteSource source(file);
    return Read(source, webp);
}

// The given bytes followed by zeros up to a size no test could hold in memory.
class TZeroPaddedSource final : public TByteSource {
public:
    TZeroPaddedSource(TBytes head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
    std::uint64_t Size() override { return size_; }
    // Fills the buffer with zeros and then lays the head over the part that overlaps it. With a
    // head of 20 bytes, a read of 8 at offset 16 gives 4 head bytes and 4 zeros. Reads are cut at
    // the end of the source, and from there on they give 0 bytes.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        if (offset >= size_) return 0;
        // The minimum is taken in 64 bits before narrowing, and the subtraction cannot wrap
        // because offset is below size_ here.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
        std::memset(buffer, 0, n);
        if (offset < head_.size())
            std::memcpy(buffer, head_.data() + offset, std::min<std::size_t>(n, head_.size() - offset));
        return n;
    }

private:
    TBytes head_;
    std::uint64_t size_;
};

// cut must not exceed the size, or the subtraction wraps to a huge length.
TBytes Truncated(TBytes bytes, std::size_t cut)
{
    bytes.resize(bytes.size() - cut);
    return bytes;
}

TBytes ITxt(std::string_view keyword, bool compressed, const TBytes& text)
{
    // keyword, compression flag and method, empty language tag and translated keyword
    return PngChunk("iTXt", Cat({Keyword(keyword), Be(compressed ? 1 : 0, 1), Be(0, 1), Be(0, 2),
                                 compressed ? Zlib(text) : text}));
}

TBytes ZTxt(std::string_view keyword, const TBytes& text)
{
    // The single byte is the compression method, 0 for deflate. Unlike iTXt, zTXt has no flag,
    // because its text is always compressed.
    return PngChunk("zTXt", Cat({Keyword(keyword), Be(0, 1), Zlib(text)}));
}

TBytes TExt(std::string_view keyword, std::string_view text) { return PngChunk("tEXt", Cat({Keyword(keyword), Str(text)})); }

}  // namespace

TEST(WebpPngMetadata, WebpChunks)
{
    const TBytes vp8x = RiffChunk("VP8X", TBytes(10, 0));
    const TBytes image = RiffChunk("VP8 ", TBytes(101, 7));  // odd: padded
    TBytes manyChunks;
    // Uses up the whole chunk allowance, so an EXIF chunk placed after these is one too many.
    for (std::uint32_t i = 0; i < MaxRiffChunks; ++i) manyChunks = Cat({manyChunks, RiffChunk("JUNK", {})});
    struct Case {
        const char* name;
        TBytes file;
        TResult expected;
    };
    // TiffA has 9 bytes, so its chunk ends in a pad byte. Cutting 2 bytes therefore removes the
    // pad and the last data byte, while cutting 1 would leave the data whole.
    const Case cases[] = {
        {"EXIF and XMP after the image data", WebpFile({vp8x, image, RiffChunk("EXIF", TiffA), RiffChunk("XMP ", Packet)}),
         {TiffA, Packet}},
        {"EXIF behind Exif NUL NUL", WebpFile({vp8x, image, RiffChunk("EXIF", Cat({ExifPrefix, TiffB}))}), {TiffB, {}}},
        {"first EXIF chunk wins", WebpFile({RiffChunk("EXIF", TiffA), RiffChunk("EXIF", TiffB)}), {TiffA, {}}},
        {"EXIF chunk that is no TIFF block", WebpFile({RiffChunk("EXIF", Str("JFIF..."))}), {}},
        {"EXIF chunk running past the end", Truncated(WebpFile({image, RiffChunk("EXIF", TiffA)}), 2), {}},
        {"RIFF of another kind", Cat({Str("RIFF"), Be(0, 4), Str("AVI "), RiffChunk("EXIF", TiffA)}), {}},
        {"EXIF beyond the chunk limit", WebpFile({manyChunks, RiffChunk("EXIF", TiffA)}), {}},
        {"empty file", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.file, true), c.expected) << c.name;
}

TEST(WebpPngMetadata, PngChunks)
{
    const TBytes idat = PngChunk("IDAT", TBytes(300, 9));
    const TBytes exifProfile = Cat({ExifPrefix, TiffA});
    // A valid profile but for the white space after it, which inflates beyond the cap.
    const TBytes bomb = Cat({Str(RawProfile("exif", TiffA)), TBytes(MaxInflatedChunk, ' ')});
    struct Case {
        const char* name;
        TBytes file;
        TResult expected;
    };
    // A raw profile is hex text after a name line and a length line. The one that declares 9 bytes
    // holds 11, and only the first 9, which equal TiffA, may come out. The cut of 17 bytes takes
    // the 12 of IEND, the 4 of the eXIf checksum and 1 of its data.
    const Case cases[] = {
        {"eXIf and iTXt XMP before IDAT", PngFile({PngChunk("eXIf", TiffA), ITxt("XML:com.adobe.xmp", false, Packet), idat}),
         {TiffA, Packet}},
        {"eXIf after IDAT", PngFile({idat, idat, PngChunk("eXIf", TiffB)}), {TiffB, {}}},
        {"compressed iTXt XMP", PngFile({ITxt("XML:com.adobe.xmp", true, Packet)}), {{}, Packet}},
        {"iTXt of another keyword", PngFile({ITxt("Description", false, Packet)}), {}},
        {"zTXt raw profile exif", PngFile({ZTxt("Raw profile type exif", Str(RawProfile("exif", exifProfile)))}),
         {TiffA, {}}},
        {"tEXt raw profile APP1 without Exif NUL NUL", PngFile({TExt("Raw profile type APP1", RawProfile("APP1", TiffB))}),
         {TiffB, {}}},
        {"raw profile stops at its declared length",
         PngFile({TExt("Raw profile type exif", "\nexif\n      9\n4d4d002a0000000841ffff\n")}), {TiffA, {}}},
        {"raw profile with a bad character", PngFile({TExt("Raw profile type exif", "\nexif\n  9\n4d4d002a00x0000841\n")}),
         {}},
        {"raw profile without its length line", PngFile({TExt("Raw profile type exif", "\nexif")}), {}},
        {"zlib bomb is capped", PngFile({ZTxt("Raw profile type exif", bomb)}), {}},
        {"damaged zlib stream", PngFile({PngChunk("zTXt", Cat({Keyword("Raw profile type exif"), Be(0, 1), Str("xyz")}))}),
         {}},
        {"eXIf running past the end", Truncated(PngFile({PngChunk("eXIf", TiffA)}), 17), {}},
        {"chunk after IEND", Cat({PngFile({}), PngChunk("eXIf", TiffA)}), {}},
        {"no PNG signature", Cat({Str("PNG"), PngChunk("eXIf", TiffA)}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.file, false), c.expected) << c.name;
}

TEST(WebpPngMetadata, OversizedChunksAreSkipped)
{
    const std::uint64_t huge = MaxMetadataChunk + 2;
    TBytes webp = Cat({Str("RIFF"), Be(0, 4), Str("WEBP"), Str("EXIF"), Be(0, 4)});
    // RIFF sizes are little-endian but Be writes big-endian, so the size is patched in here. It
    // sits at 16, after "RIFF", the file size, "WEBP" and "EXIF" with 4 bytes each.
    for (int i = 0; i < 4; ++i) webp[16 + i] = static_cast<std::uint8_t>(huge >> (8 * i));
    // Long enough for the 20 header bytes and the whole chunk, so the chunk does not count as
    // running past the end.
    TZeroPaddedSource webpSource(webp, 20 + huge);
    EXPECT_EQ(Read(webpSource, true), TResult{}) << "WebP EXIF chunk";

    TBytes png = PngFile({});
    // An empty IEND chunk is 12 bytes: length, type and checksum. It has to go, since nothing
    // after IEND is read.
    png.resize(png.size() - 12);  // no IEND
    png = Cat({png, Be(huge, 4), Str("eXIf")});
    TZeroPaddedSource pngSource(png, png.size() + huge + 4);
    EXPECT_EQ(Read(pngSource, false), TResult{}) << "PNG eXIf chunk";
}

// Output of exactly the cap is accepted; one byte more gives no result rather than a shortened
// one. Cutting 3 bytes only damages the 4-byte checksum that ends a zlib stream, and that must
// fail too.
TEST(WebpPngMetadata, InflateStopsAtTheCap)
{
    const TBytes text(1000, 'x');
    EXPECT_EQ(InflateCapped(Zlib(text), 1000), text);
    EXPECT_FALSE(InflateCapped(Zlib(text), 999));
    EXPECT_FALSE(InflateCapped(Truncated(Zlib(text), 3), 1000));
}

// A worker being stopped gets nothing from the chunk walks and the inflater.
TEST(WebpPngMetadata, CancelledReadsGiveNothing)
{
    const TBytes text(1000, 'x');
    const TBytes png = PngFile({PngChunk("eXIf", TiffA)});
    const TBytes webp = WebpFile({RiffChunk("EXIF", TiffB)});
    const std::atomic<bool> cancelled{true};
    // From here to the end of the test reads count as cancelled. The files are valid, so the empty
    // results come from the cancellation.
    const TCancelScope scope(cancelled);
    EXPECT_FALSE(InflateCapped(Zlib(text), 1000));
    EXPECT_EQ(Read(png, false), TResult{});
    EXPECT_EQ(Read(webp, true), TResult{});
}

TEST(WebpPngMetadata, ImageDataIsSkippedNotRead)
{
    TTempDir dir;
    const TBytes image(4 << 20, 0x55);
    const TBytes png = PngFile({PngChunk("IDAT", image), PngChunk("eXIf", TiffA), ITxt("XML:com.adobe.xmp", false, Packet)});
    const TBytes webp = WebpFile({RiffChunk("VP8 ", image), RiffChunk("EXIF", TiffB), RiffChunk("XMP ", Packet)});
    // Same order as the two writes below. The upper-case extension must make no difference.
    const std::pair<std::u16string, TResult> files[] = {{u"a.PNG", {TiffA, Packet}}, {u"b.webp", {TiffB, Packet}}};
    ASSERT_TRUE(WriteFileBytes(dir.File(files[0].first), png));
    ASSERT_TRUE(WriteFileBytes(dir.File(files[1].first), webp));
    for (const auto& [name, expected] : files) {
        const std::uint64_t before = plat::BytesRead();
        TResult r;
        ReadWebpPngMetadata(dir.File(name), r.Exif, r.Xmp);
        EXPECT_EQ(r, expected) << Show(name);
        // Each image is 4 MiB, so the limit holds only if the reader jumps over the image chunk,
        // also to reach metadata that follows it.
        EXPECT_LT(plat::BytesRead() - before, 4096u) << Show(name);
    }
    // A file that cannot be opened must clear the outputs as well.
    TResult r{Str("stale"), Str("stale")};
    ReadWebpPngMetadata(dir.File(u"missing.png"), r.Exif, r.Xmp);
    EXPECT_EQ(r, TResult{});
}
