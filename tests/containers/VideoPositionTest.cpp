/*
 * Builds small MP4 files in memory and checks which position, if any, the video reader takes from
 * them. The box helpers nest byte strings into a file, Read runs the reader over it with a photo
 * that already holds marker values, and ExpectPosition compares the outcome with a table row. The
 * marker values show which fields the reader wrote and that a failed read wrote none. The last
 * test goes through a file on disk instead, because it counts the bytes read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BoxFixtures.h"
#include "metadata/uVideoPosition.h"
#include "TestSupport.h"

using namespace std::literals;

namespace {

constexpr std::string_view LocationKey = "com.apple.quicktime.location.ISO6709";
constexpr double Tolerance = 1e-9;  // degrees and metres
// Stands in the photo before the read, so an expected altitude of 7 means that the reader left the
// field alone.
constexpr double StaleAltitude = 7;

struct TPosition {
    double Latitude, Longitude, Altitude;
};

TBytes Moov(const std::vector<TBytes>& children)
{
    TBytes payload;
    for (const auto& c : children) payload.insert(payload.end(), c.begin(), c.end());
    return Box("moov", payload);
}
TBytes Udta(const TBytes& child) { return Box("udta", child); }
// An MP4 with the given "moov" content after a small "mdat".
TBytes Mp4(const std::vector<TBytes>& moovChildren)
{
    return Cat({Ftyp("isom"), Box("mdat", Str("frames")), Moov(moovChildren)});
}
// moov/meta (full box) with a key list and an "ilst" item for key index.
TBytes KeyedMeta(const std::vector<std::string_view>& keys, std::uint32_t index, std::string_view text)
{
    // The index counts from 1: with two keys, the value 2 points at the second one.
    return FullBox("meta", 0, Cat({Keys(keys), Box("ilst", IlstItem(index, Data(text)))}));
}

// Gives the position after a successful read and nothing after a failed one. The altitude is
// copied out even if the reader did not set it, and then comes back as 7. On failure the three
// fields must still be 1, 2 and 7.
std::optional<TPosition> Read(const TBytes& file)
{
    TPinshot photo;
    photo.Latitude = 1;
    photo.Longitude = 2;
    photo.Altitude = StaleAltitude;
    TMemoryByteSource source(file);
    if (!ReadVideoPosition(source, photo)) {
        EXPECT_EQ(photo.Latitude, 1);
        EXPECT_EQ(photo.Longitude, 2);
        EXPECT_EQ(photo.Altitude, StaleAltitude);
        return std::nullopt;
    }
    return TPosition{photo.Latitude, photo.Longitude, photo.Altitude};
}

void ExpectPosition(const TBytes& file, std::optional<TPosition> expected, const std::string& name)
{
    const auto got = Read(file);
    // ASSERT leaves only this helper, so a failed case does not stop the later ones in the
    // caller's loop. It also ensures that expected holds a value whenever got does, which the
    // dereferences below rely on.
    ASSERT_EQ(got.has_value(), expected.has_value()) << name;
    if (!got) return;
    EXPECT_NEAR(got->Latitude, expected->Latitude, Tolerance) << name;
    EXPECT_NEAR(got->Longitude, expected->Longitude, Tolerance) << name;
    EXPECT_NEAR(got->Altitude, expected->Altitude, Tolerance) << name;
}

// Wraps from the inside out: 2 levels give udta{udta{inner}}, and 0 levels give inner unchanged.
TBytes Nested(int udtaLevels, const TBytes& inner)
{
    TBytes b = inner;
    for (int i = 0; i < udtaLevels; ++i) b = Udta(b);
    return b;
}

}  // namespace

// Covers where a position may stand and which one wins. A valid text beats a loci box whatever
// their order, even from a later moov, so a loci is only a fallback for when no usable text is
// found. Among several loci boxes the first valid one counts. Depth, key count, text length and
// moov size each have a case at the limit and one just beyond it.
TEST(VideoPosition, Sources)
{
    const TBytes munich = Xyz("+48.1372+011.5756+520.000/");
    // Longitude comes first, then latitude and altitude, as signed 16.16 fixed point: 0x000B8000 /
    // 65536 = 11.5, 0x00304000 / 65536 = 48.25, and 0xFFFF8000 is -32768, which gives -0.5.
    const TBytes loci = Loci(0x000B8000, 0x00304000, static_cast<std::int32_t>(0xFFFF8000), "Home");
    const TPosition munichPos{48.1372, 11.5756, StaleAltitude};
    const TPosition lociPos{48.25, 11.5, -0.5};
    const std::vector<std::string_view> keys = {"com.apple.quicktime.make", LocationKey};
    // A meta box without version and flags starts directly with a child box. The cases with this
    // handler first and with the keys first check that the reader recognises that layout either
    // way.
    const TBytes hdlr = FullBox("hdlr", 0, Cat({Be(0, 4), Str("mdta"), Be(0, 12), Be(0, 1)}));
    // The size field and the real length must agree, so the zero padding brings the box to exactly
    // the size it declares. The reader can then step over it and find the moov that follows.
    TBytes bigMoov = Cat({Be(MaxMoovBox + 1, 4), Str("moov"), munich});
    bigMoov.resize(static_cast<std::size_t>(MaxMoovBox + 1));
    TBytes fullMoov = Cat({Be(MaxMoovBox, 4), Str("moov"), munich});
    fullMoov.resize(static_cast<std::size_t>(MaxMoovBox));

    struct Case {
        std::string name;
        TBytes file;
        std::optional<TPosition> expected;
    };
    // Some numbers behind the rows: a loci latitude of 0x005B0000 is 91 degrees and thus out of
    // range, while a longitude of -0x00B40000 is -180 and still valid. The text
    // "+48.1372+011.5756/" has 18 characters, so the padding of 256 - 18 and 257 - 18 spaces gives
    // 256 and 257 bytes. The 3-byte meta is too short for version and flags.
    const Case cases[] = {
        {"©xyz in udta keeps the altitude", Mp4({Udta(munich)}), munichPos},
        {"©xyz without altitude", Mp4({Udta(Xyz("-33.8688+151.2093/"))}), TPosition{-33.8688, 151.2093, StaleAltitude}},
        {"©xyz directly in moov", Mp4({munich}), munichPos},
        {"©xyz in an ilst with a data box", Mp4({Udta(FullBox("meta", 0, Box("ilst", Box("\xA9xyz", Data("+1.5-2.5/")))))}),
         TPosition{1.5, -2.5, StaleAltitude}},
        {"location key at index 2", Mp4({KeyedMeta(keys, 2, "+35.6895+139.6917+040.0/")}),
         TPosition{35.6895, 139.6917, StaleAltitude}},
        {"location key at index 1 in udta/meta", Mp4({Udta(KeyedMeta({LocationKey}, 1, "-1-2/"))}),
         TPosition{-1, -2, StaleAltitude}},
        {"ilst item for another key", Mp4({KeyedMeta(keys, 1, "+35.6895+139.6917/")}), std::nullopt},
        {"ilst item without a key list", Mp4({FullBox("meta", 0, Box("ilst", IlstItem(1, Data("+1+2/"))))}),
         std::nullopt},
        {"meta without version and flags, handler first",
         Mp4({Box("meta", Cat({hdlr, Keys(keys), Box("ilst", IlstItem(2, Data("+1+2/")))}))}),
         TPosition{1, 2, StaleAltitude}},
        {"meta without version and flags, keys first",
         Mp4({Box("meta", Cat({Keys(keys), Box("ilst", IlstItem(2, Data("+1+2/")))}))}), TPosition{1, 2, StaleAltitude}},
        {"full-box meta with a handler", Mp4({FullBox("meta", 0, Cat({hdlr, Keys(keys), Box("ilst", IlstItem(2, Data("+1+2/")))}))}),
         TPosition{1, 2, StaleAltitude}},
        {"loci", Mp4({Udta(loci)}), lociPos},
        {"loci with an empty name at -180", Mp4({Udta(Loci(-0x00B40000, 0x10000, 0))}), TPosition{1, -180, 0}},
        {"loci of version 1", Mp4({Udta(Loci(0x000B8000, 0x00304000, 0, "", 1))}), std::nullopt},
        {"loci out of range", Mp4({Udta(Loci(0, 0x005B0000, 0))}), std::nullopt},
        {"loci cut short", Mp4({Udta(FullBox("loci", 0, Cat({Be(0x55C4, 2), Str("name"), Be(0, 1), Be(0, 8)})))}),
         std::nullopt},
        {"text wins over an earlier loci", Mp4({Udta(Cat({loci, munich}))}), munichPos},
        {"text wins over a later loci", Mp4({Udta(Cat({munich, loci}))}), munichPos},
        {"text in a later moov wins over loci", Cat({Mp4({Udta(loci)}), Moov({munich})}), munichPos},
        {"the first valid loci is kept", Mp4({Udta(Cat({Loci(0, 0x005B0000, 0), loci, Loci(0, 0, 0)}))}), lociPos},
        {"latitude 91 falls back to loci", Mp4({Udta(Cat({Xyz("+91.0+011.5/"), loci}))}), lociPos},
        {"text of 256 bytes", Mp4({Udta(Xyz("+48.1372+011.5756/" + std::string(256 - 18, ' ')))}), munichPos},
        {"text of 257 bytes", Mp4({Udta(Xyz("+48.1372+011.5756/" + std::string(257 - 18, ' ')))}), std::nullopt},
        {"malformed meta hides its later siblings", Mp4({Udta(Cat({Box("meta", Be(0, 3)), munich}))}), std::nullopt},
        {"malformed meta leaves the level above", Mp4({Udta(Box("meta", Be(0, 3))), munich}), munichPos},
        {"key count over the limit", Mp4({Udta(Cat({FullBox("meta", 0, FullBox("keys", 0, Be(MaxKeysEntries + 1, 4))), munich}))}),
         std::nullopt},
        {"key count at the limit", Mp4({Udta(Cat({FullBox("meta", 0, FullBox("keys", 0, Be(MaxKeysEntries, 4))), munich}))}),
         munichPos},
        {"7 udta levels are searched", Mp4({Nested(7, munich)}), munichPos},
        {"8 udta levels are too deep", Mp4({Nested(8, munich)}), std::nullopt},
        {"8 udta levels and a loci", Mp4({Nested(8, munich), loci}), lociPos},
        {"largesize moov", Cat({Ftyp("isom"), LargeBox("moov", Udta(munich))}), munichPos},
        {"moov over 32 MiB is skipped", Cat({bigMoov, Moov({Udta(Xyz("+1+2/"))})}), TPosition{1, 2, StaleAltitude}},
        {"moov of 32 MiB is searched", Cat({fullMoov, Moov({Udta(Xyz("+1+2/"))})}), munichPos},
        {"moov cut short", Cat({Ftyp("isom"), SizedBox(100, "moov", Udta(munich))}), std::nullopt},
        {"no location", Mp4({Udta(UserDataText("\xA9nam", "+48+011/"))}), std::nullopt},
        {"not an MP4", Str("\xFF\xD8\xFF\xE0 JPEG data"), std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) ExpectPosition(c.file, c.expected, c.name);
}

// Both numbers need a sign, which also separates them. The bounds of 90 and 180 degrees are
// inclusive, leading spaces are allowed, and an altitude or CRS part after the longitude does not
// matter. Exponents, decimal commas, infinities and doubled signs make the whole text invalid.
TEST(VideoPosition, Iso6709Texts)
{
    struct Case {
        std::string_view text;
        std::optional<std::pair<double, double>> expected;
    };
    const Case cases[] = {
        {"+48.1372+011.5756+520.000/", {{48.1372, 11.5756}}},
        {"+40.7128-074.0060/", {{40.7128, -74.006}}},
        {"-90+180/", {{-90, 180}}},
        {"+48.1372+011.5756CRSWGS_84/", {{48.1372, 11.5756}}},
        {"  +.5+5./", {{0.5, 5}}},
        {"+00.0000+000.0000/", {{0, 0}}},
        {"+90.0001+000/", std::nullopt},
        {"+00+180.0001/", std::nullopt},
        {"+48,1372+011,5756/", std::nullopt},
        {"+1e1+2/", std::nullopt},
        {"+inf+2/", std::nullopt},
        {"+1.2.3+2/", std::nullopt},
        {"+-1+2/", std::nullopt},
        {"+48.1372-/", std::nullopt},
        {"48.1372+011.5756", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = Read(Mp4({Udta(Xyz(c.text))}));
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        // The assertion above has shown that expected is empty too, so there is nothing to
        // compare.
        if (!got) continue;
        EXPECT_NEAR(got->Latitude, c.expected->first, Tolerance) << c.text;
        EXPECT_NEAR(got->Longitude, c.expected->second, Tolerance) << c.text;
    }
}

TEST(VideoPosition, ReadsOnlyTheMoovBoxFromTheFile)
{
    TTempDir dir;
    const auto path = dir.File(u"big.mp4");
    ASSERT_TRUE(WriteFileBytes(path, Cat({Ftyp("isom"), Box("mdat", TBytes(8 << 20, 0x55)),
                                          Moov({Udta(Xyz("+48.1372+011.5756/"))})})));
    // Taken after the file is written, and compared as a difference because the counter keeps
    // running.
    const std::uint64_t before = plat::BytesRead();
    TPinshot photo;
    EXPECT_TRUE(ReadVideoPosition(path, photo));
    EXPECT_NEAR(photo.Latitude, 48.1372, Tolerance);
    // The mdat alone has 8 << 20 = 8388608 bytes, so staying below 4096 is possible only by
    // stepping over it by its header.
    EXPECT_LT(plat::BytesRead() - before, 4096u);

    TPinshot untouched;
    EXPECT_FALSE(ReadVideoPosition(dir.File(u"missing.mp4"), untouched));
}
