/*
 * Builds JPEG XL files in memory from box helpers, runs them through the metadata reader and
 * compares the EXIF and XMP bytes that come out. Plain and Brotli-compressed boxes are covered
 * first, then the limits on unpacked output and payload size, then cancellation and the amount
 * read from disk. Most tests go through one helper that wraps the bytes in a memory source, while
 * the last one writes a real file so that the platform's read counter can be checked. The shared
 * byte constants are never changed, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include "BoxFixtures.h"
#include "metadata/uBrob.h"
#include "metadata/uHeifJxl.h"
#include "TestSupport.h"
#include "uCancel.h"

using namespace std::literals;

namespace {

// The sv suffix keeps the embedded NUL bytes, which a plain C string would end at. The literal is
// split before "A" because \x08A would be read as one hex escape. The last letter makes the two
// 9-byte samples easy to tell apart.
const TBytes TiffA = Str("MM\0*\0\0\0\x08" "A"sv);
const TBytes TiffB = Str("II*\0\x08\0\0\0" "B"sv);
const TBytes Packet = Str("<x:xmpmeta/>");
const TBytes Head = Cat({JxlSignature(), Ftyp("jxl ")});

struct TJxlResult {
    TBytes Exif, Xmp;
    bool operator==(const TJxlResult&) const = default;
};

TJxlResult Read(const TBytes& file)
{
    TMemoryByteSource source(file);
    // Both outputs start out filled, so a case that expects nothing also proves that the reader
    // clears what the caller passed in.
    TJxlResult r{Str("stale"), Str("stale")};
    ReadJxlMetadata(source, r.Exif, r.Xmp);
    return r;
}

}  // namespace

TEST(JxlMetadata, Boxes)
{
    struct Case {
        const char* name;
        TBytes file;
        TJxlResult expected;
    };
    // The Exif offset counts from the end of its own 4-byte field: 6 steps over "Exif" NUL NUL and
    // leaves the bare TIFF data. TiffB has 9 bytes, so an offset of 10 points past them, and that
    // box must not displace the TiffA already found.
    const Case cases[] = {
        {"Exif and xml around a codestream",
         Cat({Head, Box("Exif", ExifPayload(0, TiffA)), Box("xml ", Packet), Box("jxlc", Str("\xFF\x0A..."))}),
         {TiffA, Packet}},
        {"codestream first", Cat({Head, Box("jxlp", Str("...")), Box("xml ", Packet), Box("Exif", ExifPayload(0, TiffB))}),
         {TiffB, Packet}},
        {"Exif with its Exif NUL NUL prefix", Cat({Head, Box("Exif", ExifPayload(6, Cat({Str("Exif\0\0"sv), TiffA})))}),
         {TiffA, {}}},
        {"the later Exif box wins", Cat({Head, Box("Exif", ExifPayload(0, TiffA)), Box("Exif", ExifPayload(0, TiffB))}),
         {TiffB, {}}},
        {"an Exif box with a bad offset keeps the earlier one",
         Cat({Head, Box("Exif", ExifPayload(0, TiffA)), Box("Exif", ExifPayload(TiffB.size() + 1, TiffB))}),
         {TiffA, {}}},
        {"an Exif box shorter than its offset field", Cat({Head, Box("Exif", Str("abc"))}), {{}, {}}},
        {"an empty xml box is ignored", Cat({Head, Box("xml ", Packet), Box("xml ", {})}), {{}, Packet}},
        {"largesize and size-0 boxes", Cat({Head, LargeBox("Exif", ExifPayload(0, TiffA)), OpenBox("xml ", Packet)}),
         {TiffA, Packet}},
        {"a box running past the end stops the walk",
         Cat({Head, Box("xml ", Packet), SizedBox(1000, "Exif", ExifPayload(0, TiffA))}), {{}, Packet}},
        {"a file ending inside a box header", Cat({Head, Box("Exif", ExifPayload(0, TiffA)), Str("\0\0\0"sv)}),
         {TiffA, {}}},
        {"bare codestream", Str("\xFF\x0A\xFA\x1F\x42\x08\x08\x10\x00\x00\x00\x00"sv), {{}, {}}},
        {"empty file", {}, {{}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.file), c.expected) << c.name;
}

TEST(JxlMetadata, BrotliCompressedBoxes)
{
    const TBytes compressedPacket = BrotliCompress(Packet);
    // Dropping the last two bytes leaves a stream that starts well but never reaches its end.
    const TBytes cut(compressedPacket.begin(), compressedPacket.end() - 2);
    TBytes corrupt = compressedPacket;
    corrupt[0] = 0x11;  // a reserved window size
    // The packet is padded with spaces to exactly the cap, and one more space makes the smallest
    // output that must be refused.
    TBytes atCap(MaxBrobOutput, ' ');
    std::copy(Packet.begin(), Packet.end(), atCap.begin());
    TBytes overCap = atCap;
    overCap.push_back(' ');
    struct Case {
        const char* name;
        TBytes file;
        TJxlResult expected;
    };
    // A "brob" payload is a four-byte type followed by the Brotli stream, which the hand-built
    // boxes below spell out. Where unpacking fails after a plain box, the plain box's packet must
    // survive.
    const Case cases[] = {
        {"Exif and xml compressed", Cat({Head, Brob("Exif", ExifPayload(0, TiffA)), Brob("xml ", Packet)}),
         {TiffA, Packet}},
        {"compressed Exif with its Exif NUL NUL prefix",
         Cat({Head, Brob("Exif", ExifPayload(6, Cat({Str("Exif\0\0"sv), TiffB})))}), {TiffB, {}}},
        {"a compressed box replaces an earlier plain one",
         Cat({Head, Box("xml ", Str("<old/>")), Brob("xml ", Packet)}), {{}, Packet}},
        {"a compressed box after an unusable plain one",
         Cat({Head, Box("Exif", Str("abc")), Brob("Exif", ExifPayload(0, TiffB))}), {TiffB, {}}},
        {"other compressed types are ignored", Cat({Head, Brob("jumb", Packet), Brob("Exi", Packet)}), {{}, {}}},
        {"output of exactly the cap", Cat({Head, Brob("xml ", atCap)}), {{}, atCap}},
        {"output over the cap", Cat({Head, Box("xml ", Packet), Brob("xml ", overCap)}), {{}, Packet}},
        {"corrupt stream", Cat({Head, Box("xml ", Packet), Box("brob", Cat({Str("xml "), corrupt}))}), {{}, Packet}},
        {"stream cut short", Cat({Head, Box("brob", Cat({Str("xml "), cut}))}), {{}, {}}},
        {"type without a stream", Cat({Head, Box("brob", Str("xml "))}), {{}, {}}},
        {"payload shorter than a type", Cat({Head, Box("brob", Str("xm"))}), {{}, {}}},
        {"empty output", Cat({Head, Brob("xml ", {})}), {{}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.file), c.expected) << c.name;
}

// A file of many small "brob" boxes unpacks at most 4 MiB in all: here each
// wasted box unpacks the per-box cap before it fails, and the packet behind
// them is found only while the file's budget lasts.
TEST(JxlMetadata, BrotliOutputOfAFileIsCapped)
{
    const TBytes wasted = Brob("xml ", TBytes(MaxBrobOutput + 1, ' '));
    // The number of failing boxes that uses up the whole file budget. With one box fewer, room is
    // left for the 12-byte packet; with this many, the packet is lost.
    const std::size_t boxesToSpendIt = MaxBrobFileOutput / MaxBrobOutput;
    for (const std::size_t count : {boxesToSpendIt - 1, boxesToSpendIt}) {
        TBytes file = Cat({Head, Brob("Exif", ExifPayload(0, TiffA))});
        for (std::size_t i = 0; i < count; ++i) file.insert(file.end(), wasted.begin(), wasted.end());
        const TBytes packet = Brob("xml ", Packet);
        file.insert(file.end(), packet.begin(), packet.end());
        const TJxlResult r = Read(file);
        // The Exif box comes before the wasted ones, so it is unpacked while there is still budget
        // and survives both counts.
        EXPECT_EQ(r.Exif, TiffA) << count;
        EXPECT_EQ(r.Xmp, count < boxesToSpendIt ? Packet : TBytes{}) << count;
    }
}

// A worker being stopped: the box walk visits nothing, Brotli unpacks nothing.
TEST(JxlMetadata, CancelledReadsGiveNothing)
{
    const TBytes file = Cat({Head, Box("Exif", ExifPayload(0, TiffA)), Brob("xml ", Packet)});
    // Declared before the scope that refers to it, so it is destroyed after that scope has ended.
    const std::atomic<bool> cancelled{true};
    const TCancelScope scope(cancelled);
    EXPECT_EQ(Read(file), TJxlResult{});
    TMemoryByteSource source(file);
    int visited = 0;
    WalkTopLevelBoxes(source, TMinimumBoxSize::HeaderSize, [&](const TTopLevelBox&) { return ++visited > 0; });
    EXPECT_EQ(visited, 0);
    TBytes out;
    // The budget is ample for the packet, so a false result cannot come from running out of it.
    std::size_t budget = MaxBrobOutput;
    EXPECT_FALSE(DecompressBrotli(BrotliCompress(Packet), out, budget));
}

TEST(JxlMetadata, PayloadsOver16MiBAreSkipped)
{
    for (const std::uint64_t size : {MaxJxlBoxPayload, MaxJxlBoxPayload + 1}) {
        TBytes big(static_cast<std::size_t>(size), 'x');
        // Four zero bytes form an Exif offset of 0, so the data starts right after the field. In
        // the xml box the same bytes are plain content.
        big[0] = big[1] = big[2] = big[3] = 0;
        const TJxlResult r = Read(Cat({Head, Box("Exif", big), Box("xml ", big)}));
        const std::size_t expected = size == MaxJxlBoxPayload ? big.size() : 0;
        // Exif loses its 4-byte offset field, XMP nothing. The zero case is kept apart because 0 -
        // 4 would wrap around in an unsigned type.
        EXPECT_EQ(r.Exif.size(), expected ? expected - 4 : 0) << size;
        EXPECT_EQ(r.Xmp.size(), expected) << size;
    }
}

TEST(JxlMetadata, ReadsOnlyTheMetadataBoxesFromTheFile)
{
    TTempDir dir;
    const auto path = dir.File(u"big.jxl");
    // The 8 MiB codestream lies before the metadata, so the reader has to skip over it to stay
    // below the 4096 bytes allowed further down.
    ASSERT_TRUE(WriteFileBytes(path, Cat({Head, Box("jxlc", TBytes(8 << 20, 0x55)), Box("Exif", ExifPayload(0, TiffA)),
                                          Box("xml ", Packet)})));
    // Taken after the file is written and just before the read, because the counter is cumulative
    // and just the difference matters.
    const std::uint64_t before = plat::BytesRead();
    TBytes exif, xmp;
    ReadJxlMetadata(path, exif, xmp);
    EXPECT_EQ(exif, TiffA);
    EXPECT_EQ(xmp, Packet);
    EXPECT_LT(plat::BytesRead() - before, 4096u);

    // The vectors still hold the previous results here, so this also shows that a file that cannot
    // be opened empties them.
    ReadJxlMetadata(dir.File(u"missing.jxl"), exif, xmp);
    EXPECT_TRUE(exif.empty());
    EXPECT_TRUE(xmp.empty());
}
