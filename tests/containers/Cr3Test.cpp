/*
 * Checks which parts of a CR3 file ReadCr3Metadata returns: the payloads of CMT1 and CMT4, taken
 * from Canon's uuid box inside "moov" when the file starts with an "ftyp" of brand "crx ". The
 * layout table runs small files through the in-memory source. The second test uses a real file,
 * since it measures how many bytes are read from disk.
 */
#include <gtest/gtest.h>

#include "BoxFixtures.h"
#include "Fixtures.h"
#include "metadata/uCr3.h"
#include "TestSupport.h"

using namespace std::literals;

namespace {

const TBytes Ifd0 = TTiffBuilder().Orientation(6).Build();
// CMT4 is a TIFF structure of its own whose first directory already is the GPS IFD, with no
// pointer leading to it.
const TBytes Gps = TTiffBuilder().GpsAsIfd0().Gps(48.1, -11.5).Build();

// An empty member stands for a box that was not found or not accepted; the defaulted comparison
// lets a table row check both at once.
struct TCr3Result {
    TBytes Ifd0, Gps;
    bool operator==(const TCr3Result&) const = default;
};

TCr3Result Read(const TBytes& file)
{
    TMemoryByteSource source(file);
    const TCr3Metadata m = ReadCr3Metadata(source);
    return {m.Ifd0, m.Gps};
}

TBytes CanonBoxes(const TBytes& children) { return UuidBox(CanonUuid(), children); }

}  // namespace

TEST(Cr3Metadata, Layouts)
{
    const TBytes cmt = Cat({Box("CMT1", Ifd0), Box("CMT2", Str("II*\0"sv)), Box("CMT3", Str("maker")), Box("CMT4", Gps)});
    // Holds a CMT4 too, so a reader that does not compare the UUID would return this text as the
    // GPS data.
    const TBytes otherUuid = UuidBox(TBytes(16, 0xAB), Box("CMT4", Str("not Canon's")));
    struct Case {
        const char* name;
        TBytes file;
        TCr3Result expected;
    };
    // Damage to a child box costs only that box and those after it, so CMT1 is still expected
    // there. Damage to an enclosing box, or a wrong brand, leaves both members empty.
    const Case cases[] = {
        {"CMT1 to CMT4 and a thumbnail box",
         Cr3File({Box("CNCV", Str("CanonCR3")), Box("CMT1", Ifd0), Box("CMT2", Str("II*\0"sv)), Box("CMT3", Str("maker")),
                  Box("CMT4", Gps), Box("THMB", Str("jpeg"))}),
         {Ifd0, Gps}},
        {"CMT4 alone", Cr3File({Box("CMT4", Gps)}), {{}, Gps}},
        {"another uuid box before Canon's",
         Cat({Ftyp("crx "), Box("moov", Cat({Box("mvhd", Str("..")), otherUuid, CanonBoxes(cmt)}))}), {Ifd0, Gps}},
        {"mdat before moov", Cat({Ftyp("crx "), Box("mdat", Str("raw")), Box("moov", CanonBoxes(cmt))}), {Ifd0, Gps}},
        {"no Canon uuid box", Cat({Ftyp("crx "), Box("moov", otherUuid)}), {}},
        {"Canon uuid box outside moov", Cat({Ftyp("crx "), CanonBoxes(cmt)}), {}},
        {"not a CR3 brand", Cat({Ftyp("isom"), Box("moov", CanonBoxes(cmt))}), {}},
        {"no ftyp first", Cat({Box("moov", CanonBoxes(cmt)), Ftyp("crx ")}), {}},
        {"uuid box too short for its UUID", Cat({Ftyp("crx "), Box("moov", Box("uuid", Str("short")))}), {}},
        {"file cut inside CMT4", [&] {
             TBytes file = Cr3File({Box("CMT1", Ifd0), Box("CMT4", Gps)});
             // Shortening the file makes the enclosing boxes run past its end as well, which is
             // why the complete CMT1 is not expected either.
             file.resize(file.size() - 20);
             return file;
         }(),
         {}},
        {"a child box running past the uuid box stops the walk",
         Cr3File({Box("CMT1", Ifd0), SizedBox(1000, "CMT4", Gps)}), {Ifd0, {}}},
        {"a child box smaller than its header stops the walk", Cr3File({Box("CMT1", Ifd0), SizedBox(4, "CMT4", Gps)}),
         {Ifd0, {}}},
        {"CMT4 over the size limit is skipped",
         Cr3File({Box("CMT1", Ifd0), Box("CMT4", TBytes(static_cast<std::size_t>(MaxCr3TiffBox) + 1, 0))}), {Ifd0, {}}},
        {"empty file", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.file), c.expected) << c.name;
}

TEST(Cr3Metadata, ReadsBoxHeadersAndTheTwoPayloadsOnly)
{
    TTempDir dir;
    const auto path = dir.File(u"IMG_0001.CR3");
    const TBytes canon = Cat({Box("CMT1", Ifd0), Box("CMT3", TBytes(200000, 'm')), Box("CMT4", Gps)});
    ASSERT_TRUE(WriteFileBytes(path, Cat({Ftyp("crx "), Box("moov", CanonBoxes(canon)), Box("mdat", TBytes(8 << 20, 0x55))})));
    const std::uint64_t before = plat::BytesRead();
    const TCr3Metadata m = ReadCr3Metadata(path);
    EXPECT_EQ(m.Ifd0, Ifd0);
    EXPECT_EQ(m.Gps, Gps);
    // CMT3 alone has 200000 bytes and "mdat" 8 MiB, so reading either payload instead of stepping
    // over it breaks the bound.
    EXPECT_LT(plat::BytesRead() - before, 8192u);

    // A file that can't be opened gives empty metadata, not an error.
    EXPECT_TRUE(ReadCr3Metadata(dir.File(u"missing.cr3")).Gps.empty());
}
