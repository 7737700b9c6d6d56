// Writes the seed corpora of the container fuzz targets into fuzz/corpus/.
// Run by hand after changing the builders:
//   containers_tests --gtest_also_run_disabled_tests --gtest_filter='FuzzSeeds.*'
#include <gtest/gtest.h>

#include <string>

#include "BoxFixtures.h"
#include "TestSupport.h"
#include "uStrings.h"

using namespace std::literals;

TEST(FuzzSeeds, DISABLED_WriteFuzzSeeds)
{
    // A big-endian TIFF header whose IFD0 offset, 8, is also its length. The sv suffix keeps the
    // NUL bytes, at which a plain C string would end.
    const TBytes tiff = Str("MM\0*\0\0\0\x08"sv);
    const TBytes item = ExifPayload(6, Cat({Str("Exif\0\0"sv), tiff}));
    const TBytes iinf = Iinf(0, {Infe(2, 1, "hvc1"), Infe(2, 7, "Exif")});
    // One seed for each iloc version: 0 with file offsets, where the item follows the two bytes
    // "im"; 1 with 8-byte fields into "idat"; and 2 with a 32-bit item ID and the item split into
    // two extents after 6 bytes.
    WriteFuzzSeeds("heif_exif",
                   {HeifFile([&](std::uint64_t off) { return HeifMeta({iinf, Iloc(0, {}, {{1, {{off, 2}}}, {7, {{off + 2, item.size()}}}})}); },
                             Cat({Str("im"), item})),
                    Cat({Ftyp("heic"), HeifMeta({iinf, Iloc(1, {8, 8, 8, 2}, {{7, {{0, item.size(), 1}}, 1}}), Box("idat", item)})}),
                    Cat({Ftyp("heic"), HeifMeta({Iinf(1, {Infe(3, 0x12345, "Exif")}),
                                                 Iloc(2, {}, {{0x12345, {{0, 6}, {6, item.size() - 6}}, 1}}), Box("idat", item)})})});

    const TBytes head = Cat({JxlSignature(), Ftyp("jxl ")});
    WriteFuzzSeeds("jxl_metadata",
                   {Cat({head, Box("Exif", ExifPayload(0, tiff)), Box("xml ", Str("<x:xmpmeta/>")), Box("jxlc", Str("\xFF\x0A"))}),
                    Cat({head, LargeBox("Exif", item), Box("brob", Str("xml \x1b")), OpenBox("xml ", Str("<x/>"))})});

    const TBytes keys = Keys({"com.apple.quicktime.make", "com.apple.quicktime.location.ISO6709"});
    // Three ways to store a position: a text in "udta", an "ilst" item whose number 2 selects the
    // second key, and "loci" with 16.16 fixed-point numbers, where 0x000B8000 is 11.5 and
    // 0x00304000 is 48.25.
    WriteFuzzSeeds("video_position",
                   {Cat({Ftyp("isom"), Box("mdat", Str("x")), Box("moov", Box("udta", Xyz("+48.1372+011.5756+520.000/")))}),
                    Cat({Ftyp("qt  "), Box("moov", FullBox("meta", 0, Cat({keys, Box("ilst", IlstItem(2, Data("-33.8688+151.2093/")))})))}),
                    Cat({Ftyp("3gp5"), Box("moov", Box("udta", Loci(0x000B8000, 0x00304000, -0x8000, "Home")))})});
}
