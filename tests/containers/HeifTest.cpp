/*
 * Checks how the EXIF block of a HEIC file is found and put together. "iinf" tells which item has
 * the type Exif, "iloc" where its extents lie, in the file or in "idat", and the assembled item
 * starts with an offset that leads to the TIFF header. The helpers build such files with one
 * detail changed at a time, and Read turns the outcome into an optional. The later tests cover the
 * limits on sizes and the number of bytes read from disk.
 */
#include <gtest/gtest.h>

#include <optional>

#include "BoxFixtures.h"
#include "metadata/uHeifJxl.h"
#include "TestSupport.h"

using namespace std::literals;

namespace {

const TBytes Tiff = Str("MM\0*\0\0\0\x08" "IFD0..."sv);
// The offset counts from the end of its own 4-byte field, so 6 steps over "Exif\0\0" and the
// result starts at the TIFF header.
const TBytes ExifItem = ExifPayload(6, Cat({Str("Exif\0\0"sv), Tiff}));  // the usual prefix
const TBytes Image = Str("image");
constexpr std::uint32_t ExifId = 7;

// Item 1 is the image, so the reader has to go by the item type and can't just take the first
// entry.
TBytes ExifIinf(std::uint8_t infeVersion = 2) { return Iinf(0, {Infe(2, 1, "hvc1"), Infe(infeVersion, ExifId, "Exif")}); }

// A HEIC file whose "mdat" holds the image and then item; items builds the
// "iloc" entries from the file offset of the mdat payload.
TBytes MdatFile(const TBytes& item, std::uint8_t ilocVersion, const TIlocSizes& sizes,
                const std::function<std::vector<TIlocItem>(std::uint64_t)>& items)
{
    // The file offset of the payload is known only once the layout is, so the boxes are built in a
    // callback that receives it. Image has 5 bytes, which puts item at off + 5.
    return HeifFile([&](std::uint64_t off) { return HeifMeta({ExifIinf(), Iloc(ilocVersion, sizes, items(off))}); },
                    Cat({Image, item}));
}

// Describes the image as well as the EXIF item, so an entry for another item has to be parsed and
// passed over first.
TBytes OneExtentFile(const TBytes& item, std::uint8_t ilocVersion = 0, const TIlocSizes& sizes = {})
{
    return MdatFile(item, ilocVersion, sizes, [&](std::uint64_t off) {
        return std::vector<TIlocItem>{{1, {{off, Image.size()}}}, {ExifId, {{off + Image.size(), item.size()}}}};
    });
}

// The EXIF item in "idat" (construction method 1) with the given item fields.
TBytes IdatFile(TIlocItem exif, const TBytes& idat, bool withIdat = true)
{
    // Replaces whatever ID the caller gave, so that the entry always matches the one ExifIinf
    // declares.
    exif.ItemId = ExifId;
    // Version 1, because an "iloc" of version 0 has no field for the construction method.
    std::vector<TBytes> children = {ExifIinf(), Iloc(1, {}, {exif})};
    if (withIdat) children.push_back(Box("idat", idat));
    return Cat({Ftyp("heic"), HeifMeta(children)});
}

// Separates failure (nullopt) from an item that was found but has no bytes after its TIFF offset
// (an empty array).
std::optional<TBytes> Read(const TBytes& file)
{
    TMemoryByteSource source(file);
    // Old contents, so that a failing reader has to clear the output and can't pass by leaving it
    // alone.
    TBytes exif = Str("stale");
    const bool found = ReadHeifExif(source, exif);
    if (!found) {
        EXPECT_TRUE(exif.empty());
        return std::nullopt;
    }
    return exif;
}

}  // namespace

TEST(HeifExif, Layouts)
{
    const TBytes bare = ExifPayload(0, Tiff);
    // The cut after 6 bytes falls two bytes into the "Exif" prefix, so neither part can be
    // interpreted without the other.
    const TBytes head(ExifItem.begin(), ExifItem.begin() + 6), tail(ExifItem.begin() + 6, ExifItem.end());
    const auto idat = [](std::uint16_t method, std::uint16_t dataRef, std::uint64_t offset, std::uint64_t length) {
        return TIlocItem{ExifId, {{offset, length}}, method, dataRef};
    };
    const auto metaAfterMdat = [&] {
        const TBytes ftyp = Ftyp("heic");
        // With "mdat" in front, its payload starts right after "ftyp" and the 8 bytes of its own
        // header, whatever the size of "meta".
        const std::uint64_t off = ftyp.size() + 8;
        return Cat({ftyp, Box("mdat", ExifItem),
                    HeifMeta({ExifIinf(), Iloc(0, {}, {{ExifId, {{off, ExifItem.size()}}}})})});
    };
    // The filler entries and the EXIF item, which comes last, make exactly MaxIlocItems, so the
    // reader has to get through the whole table.
    std::vector<TIlocItem> manyItems(MaxIlocItems - 1, TIlocItem{1, {}});
    manyItems.push_back({ExifId, {{0, ExifItem.size()}}, 1});
    std::vector<TIlocItem> tooManyItems = manyItems;
    // The surplus entry comes after the EXIF item: the count itself is refused, even though the
    // wanted entry lies within the limit.
    tooManyItems.push_back({1, {}});
    // Each extent is a single byte of "idat", extent i being byte i. The first four form the TIFF
    // offset 0, so of 4096 bytes 4092 are left as the result.
    TIlocItem manyExtents{ExifId, {}, 1};
    TBytes manyExtentsData;
    for (std::size_t i = 0; i < MaxIlocExtents; ++i) {
        manyExtents.Extents.push_back({i, 1});
        manyExtentsData.push_back(i < 4 ? 0 : 'x');  // TIFF offset 0, then the bytes
    }
    TIlocItem tooManyExtents = manyExtents;
    // Points at a byte that exists, so only the number of extents can be the reason for a refusal.
    tooManyExtents.Extents.push_back({0, 1});

    struct Case {
        const char* name;
        TBytes file;
        std::optional<TBytes> exif;
    };
    // An offset of 4 in an item of 4 + 4 bytes leads exactly to its end and gives an empty result,
    // while an offset one past the end is a failure. The field sizes in the braces are those of
    // offset, length, base offset and index; 9 and 15 are not valid widths.
    const Case cases[] = {
        {"iloc v0, extent in mdat, ending at the end of the file", OneExtentFile(ExifItem), Tiff},
        {"iloc v1, extent in mdat", OneExtentFile(ExifItem, 1), Tiff},
        {"meta after mdat", metaAfterMdat(), Tiff},
        {"TIFF header right after the offset field", OneExtentFile(bare), Tiff},
        {"TIFF offset leaves nothing", OneExtentFile(ExifPayload(4, Str("abcd"))), TBytes{}},
        {"TIFF offset past the item", OneExtentFile(ExifPayload(Tiff.size() + 1, Tiff)), std::nullopt},
        {"item shorter than the offset field", OneExtentFile(Str("abc")), std::nullopt},
        {"8-byte sizes with a base offset", MdatFile(ExifItem, 1, {8, 8, 8, 0}, [&](std::uint64_t off) {
             // The extent's offset is relative here: the base off plus 5 leads to the item behind
             // the image.
             return std::vector<TIlocItem>{{ExifId, {{Image.size(), ExifItem.size()}}, 0, 0, off}};
         }), Tiff},
        {"index size 2 in v1", MdatFile(ExifItem, 1, {4, 4, 0, 2}, [&](std::uint64_t off) {
             // The 5 is the extent's index. It takes up two bytes in the table and has to be
             // stepped over, or the fields after it are read from the wrong place.
             return std::vector<TIlocItem>{{ExifId, {{off + Image.size(), ExifItem.size(), 5}}}};
         }), Tiff},
        {"0-byte base offset and 2-byte lengths", OneExtentFile(ExifItem, 1, {4, 2, 0, 0}), Tiff},
        {"offset size nibble 9", OneExtentFile(ExifItem, 1, {9, 4, 0, 0}), std::nullopt},
        {"index size nibble 15 in an item before the EXIF item", OneExtentFile(ExifItem, 1, {4, 4, 0, 15}),
         std::nullopt},
        {"base offset plus extent offset overflows", MdatFile(ExifItem, 1, {8, 8, 8, 0}, [&](std::uint64_t) {
             // UINT64_MAX + 1 wraps to 0, a valid position in the file, so an unchecked sum would
             // read the wrong bytes instead of failing.
             return std::vector<TIlocItem>{{ExifId, {{1, ExifItem.size()}}, 0, 0, UINT64_MAX}};
         }), std::nullopt},
        {"two extents assembled in order", MdatFile(Cat({tail, head}), 0, {}, [&](std::uint64_t off) {
             // In the file the tail comes before the head, and the extents name the head first.
             // The result is right only if it follows the order of "iloc" and not that of the
             // file.
             const std::uint64_t at = off + Image.size();
             return std::vector<TIlocItem>{{ExifId, {{at + tail.size(), head.size()}, {at, tail.size()}}}};
         }), Tiff},
        // Fuzz finding: an empty first extent copied 0 bytes into a null buffer.
        {"empty extent first", MdatFile(ExifItem, 0, {}, [&](std::uint64_t off) {
             return std::vector<TIlocItem>{{ExifId, {{off, 0}, {off + Image.size(), ExifItem.size()}}}};
         }), Tiff},
        {"extent one byte past the end of the file", MdatFile(ExifItem, 0, {}, [&](std::uint64_t off) {
             return std::vector<TIlocItem>{{ExifId, {{off + Image.size(), ExifItem.size() + 1}}}};
         }), std::nullopt},
        {"extent starting past the end of the file", MdatFile(ExifItem, 0, {}, [&](std::uint64_t off) {
             // Even an extent of length 0 is refused when it starts outside the file; its position
             // counts although nothing would be read.
             return std::vector<TIlocItem>{{ExifId, {{off + 1000, 0}}}};
         }), std::nullopt},
        {"EXIF item without extents", MdatFile(ExifItem, 0, {}, [&](std::uint64_t) {
             return std::vector<TIlocItem>{{ExifId, {}}};
         }), std::nullopt},
        {"EXIF item missing from iloc", MdatFile(ExifItem, 0, {}, [&](std::uint64_t off) {
             return std::vector<TIlocItem>{{1, {{off, Image.size()}}}};
         }), std::nullopt},
        {"in idat", IdatFile(idat(1, 0, 3, ExifItem.size()), Cat({Str("pad"), ExifItem})), Tiff},
        {"in idat, one byte too long", IdatFile(idat(1, 0, 3, ExifItem.size() + 1), Cat({Str("pad"), ExifItem})),
         std::nullopt},
        {"in idat, offset past it", IdatFile(idat(1, 0, 100, 0), ExifItem), std::nullopt},
        {"method 1 without idat", IdatFile(idat(1, 0, 0, ExifItem.size()), ExifItem, false), std::nullopt},
        {"construction method 2", IdatFile(idat(2, 0, 0, ExifItem.size()), ExifItem), std::nullopt},
        {"data reference index 1", IdatFile(idat(1, 1, 0, ExifItem.size()), ExifItem), std::nullopt},
        {"iloc v2 of 100000 items", Cat({Ftyp("heic"), HeifMeta({ExifIinf(), Iloc(2, {}, manyItems), Box("idat", ExifItem)})}),
         Tiff},
        {"iloc of 100001 items", Cat({Ftyp("heic"), HeifMeta({ExifIinf(), Iloc(2, {}, tooManyItems), Box("idat", ExifItem)})}),
         std::nullopt},
        {"4096 extents", IdatFile(manyExtents, manyExtentsData), TBytes(MaxIlocExtents - 4, 'x')},
        {"4097 extents", IdatFile(tooManyExtents, manyExtentsData), std::nullopt},
        {"iloc of 0 items", Cat({Ftyp("heic"), HeifMeta({ExifIinf(), Iloc(1, {}, {}), Box("idat", ExifItem)})}),
         std::nullopt},
        {"iloc version 3", Cat({Ftyp("heic"), HeifMeta({ExifIinf(), FullBox("iloc", 3, Be(0, 8))})}), std::nullopt},
        {"later iloc wins", Cat({Ftyp("heic"), HeifMeta({ExifIinf(), Iloc(1, {}, {idat(1, 0, 1, 4)}),
                                                          Iloc(1, {}, {idat(1, 0, 0, ExifItem.size())}),
                                                          Box("idat", ExifItem)})}),
         Tiff},
        {"no iinf", Cat({Ftyp("heic"), HeifMeta({Iloc(1, {}, {idat(1, 0, 0, ExifItem.size())}), Box("idat", ExifItem)})}),
         std::nullopt},
        {"no Exif item type", Cat({Ftyp("heic"), HeifMeta({Iinf(0, {Infe(2, ExifId, "mime")}),
                                                            Iloc(1, {}, {idat(1, 0, 0, ExifItem.size())}),
                                                            Box("idat", ExifItem)})}),
         std::nullopt},
        {"infe versions 0 and 1 never match", Cat({Ftyp("heic"), HeifMeta({Iinf(0, {Infe(0, ExifId, "Exif"), Infe(1, ExifId, "Exif")}),
                                                                             Iloc(1, {}, {idat(1, 0, 0, ExifItem.size())}),
                                                                             Box("idat", ExifItem)})}),
         std::nullopt},
        {"meta as a largesize box", Cat({Ftyp("heic"), LargeBox("meta", Cat({Be(0, 4), ExifIinf(),
                                                                             Iloc(1, {}, {idat(1, 0, 0, ExifItem.size())}),
                                                                             Box("idat", ExifItem)}))}),
         Tiff},
        {"meta without version and flags", Cat({Ftyp("heic"), Box("meta", Be(0, 3))}), std::nullopt},
        {"meta box past the end of the file", Cat({Ftyp("heic"), SizedBox(100, "meta", Be(0, 8))}), std::nullopt},
        {"not a box file", Str("\xFF\xD8\xFF\xE1 JPEG"), std::nullopt},
        {"empty file", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.file), c.exif) << c.name;
}

TEST(HeifExif, InfeVersion3AndIlocVersion2Use32BitIds)
{
    // Item 0x00012345 is the EXIF item; 0x00002345 would match a reader that cuts IDs to 16 bits.
    const TBytes decoy = ExifPayload(0, Str("II*\0decoy"sv));
    // The decoy is a well-formed EXIF item, so a reader that cuts the ID returns wrong bytes here,
    // which the comparison shows, and does not merely fail.
    const TBytes idat = Cat({decoy, ExifItem});
    const TBytes file = Cat({Ftyp("heic"),
                             HeifMeta({Iinf(1, {Infe(3, 0x12345, "Exif")}),
                                       Iloc(2, {}, {{0x2345, {{0, decoy.size()}}, 1}, {0x12345, {{decoy.size(), ExifItem.size()}}, 1}}),
                                       Box("idat", idat)})});
    EXPECT_EQ(Read(file), Tiff);
}

TEST(HeifExif, AssembledItemIsLimitedTo16MiB)
{
    // Two extents of 8 MiB each fill the limit exactly; one byte more is refused.
    const std::uint64_t half = MaxHeifExifItem / 2;
    // One byte longer than the limit, so that the second extent lies inside the source even with
    // half + 1 bytes. The refusal then comes from the limit and not from the end of the data.
    TBytes stream(MaxHeifExifItem + 1, 'x');
    stream[0] = stream[1] = stream[2] = stream[3] = 0;  // TIFF header offset 0
    TMemoryByteSource source(stream);
    for (const std::uint64_t second : {half, half + 1}) {
        // The offsets count from the start of stream, which holds the item alone; "meta" is passed
        // separately and is not part of it.
        const TBytes meta = HeifMeta({ExifIinf(), Iloc(0, {}, {{ExifId, {{0, half}, {half, second}}}})});
        TBytes exif;
        const bool found = ExtractHeifExif(meta, source, exif);
        EXPECT_EQ(found, second == half) << "second extent " << second;
        // The 4 bytes missing from the full size are the TIFF offset field, which is not handed
        // out.
        EXPECT_EQ(exif.size(), found ? MaxHeifExifItem - 4 : 0);
    }
}

TEST(HeifExif, MetaBoxesOver32MiBAreSkipped)
{
    // Keeps its item in "idat", so no offset depends on how much padding precedes this box in the
    // file.
    const TBytes small = HeifMeta({ExifIinf(), Iloc(1, {}, {{ExifId, {{0, ExifItem.size()}}, 1}}), Box("idat", ExifItem)});
    // At exactly the limit the padded box is accepted as the file's "meta", and as it names no
    // EXIF item the result is a failure. One byte more and it is passed over, so the normal box
    // behind it is used.
    for (const std::uint64_t size : {MaxHeifMetaBox, MaxHeifMetaBox + 1}) {
        // A "meta" that is all padding, then a normal one.
        TBytes file = Cat({Ftyp("heic"), Be(size, 4), Str("meta"), Be(0, 4)});
        // The 12 bytes already written are the size, the type and the version with flags.
        const std::size_t padding = static_cast<std::size_t>(size - 12);
        file.insert(file.end(), padding, 0);
        file.insert(file.end(), small.begin(), small.end());
        EXPECT_EQ(Read(file), size == MaxHeifMetaBox ? std::nullopt : std::optional<TBytes>(Tiff))
            << "meta of " << size << " bytes";
    }
}

TEST(HeifExif, ReadsOnlyTheMetaBoxAndTheItemFromTheFile)
{
    TTempDir dir;
    // Lies in front of the item, so reading the file from the start up to the item would cost 8
    // MiB.
    const TBytes bigImage(8 << 20, 0x55);
    const TBytes file = HeifFile(
        [&](std::uint64_t off) {
            return HeifMeta({ExifIinf(), Iloc(0, {}, {{1, {{off, bigImage.size()}}}, {ExifId, {{off + bigImage.size(), ExifItem.size()}}}})});
        },
        Cat({bigImage, ExifItem}));
    const auto path = dir.File(u"big.heic");
    ASSERT_TRUE(WriteFileBytes(path, file));

    const std::uint64_t before = plat::BytesRead();
    TBytes exif;
    EXPECT_TRUE(ReadHeifExif(path, exif));
    EXPECT_EQ(exif, Tiff);
    // The bound leaves room for box headers, "meta" and the item, but not for any larger part of
    // the image.
    EXPECT_LT(plat::BytesRead() - before, 4096u);

    plat::TReadFile stream;
    ASSERT_TRUE(stream.Open(path));
    // b may hold more than the "meta" box: here everything after "ftyp".
    EXPECT_TRUE(ExtractHeifExif(std::span(file).subspan(Ftyp("heic").size()), stream, exif));
    EXPECT_EQ(exif, Tiff);

    // A file that can't be opened must clear the output too, like a file without EXIF data.
    exif = Str("stale");
    EXPECT_FALSE(ReadHeifExif(dir.File(u"missing.heic"), exif));
    EXPECT_TRUE(exif.empty());
}
