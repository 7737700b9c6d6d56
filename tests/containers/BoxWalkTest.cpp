/*
 * Checks the box parsing at three levels: BoxAt reads one header from memory, ReadN reads a
 * big-endian integer of variable width, and WalkTopLevelBoxes goes through the boxes of a byte
 * source. Most of the inputs are malformed, because sizes and limits come from the file and must
 * end in a refusal or a quiet stop. The last test also bounds how many boxes a walk visits and how
 * many reads it costs.
 */
#include <gtest/gtest.h>

#include <string>

#include "BoxFixtures.h"
#include "metadata/uBoxWalk.h"
#include "metadata/uByteSource.h"

using namespace std::literals;

TEST(BoxAt, HeaderRules)
{
    struct Case {
        const char* name;
        TBytes bytes;
        std::size_t limit;  // 0: the whole buffer
        bool reads;
        std::size_t dataStart, boxEnd;
    };
    const TBytes payload = Str("abcd");
    const TBytes twoBoxes = Cat({Box("free", payload), Box("skip", {})});
    // A plain header is 8 bytes (size, type) and a largesize header 16, so the 4-byte payload ends
    // at 12 or 20. A size of 0 takes whatever the limit allows: with limit 10 the same box ends at
    // 10. The size 13 is one more than the 12 bytes present.
    const Case cases[] = {
        {"plain box", Box("free", payload), 0, true, 8, 12},
        {"largesize", LargeBox("free", payload), 0, true, 16, 20},
        {"size 0 runs to the limit", OpenBox("free", payload), 0, true, 8, 12},
        {"size 0 in a shorter range", OpenBox("free", payload), 10, true, 8, 10},
        {"first of two boxes", twoBoxes, 0, true, 8, 12},
        {"size below the header", SizedBox(7, "free", payload), 0, false, 0, 0},
        {"largesize below its header", Cat({Be(1, 4), Str("free"), Be(15, 8), payload}), 0, false, 0, 0},
        {"size past the limit", SizedBox(13, "free", payload), 0, false, 0, 0},
        {"largesize of 2^64-1", Cat({Be(1, 4), Str("free"), Be(UINT64_MAX, 8)}), 0, false, 0, 0},
        {"largesize header cut", Cat({Be(1, 4), Str("free"), Be(0, 4)}), 0, false, 0, 0},
        {"header cut", Cat({Be(8, 4), Str("fre")}), 0, false, 0, 0},
        {"empty", {}, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        TBoxHeader box;
        const std::size_t limit = c.limit ? c.limit : c.bytes.size();
        // An assertion, because the offsets checked below mean nothing if the header was read or
        // refused unexpectedly; it ends the whole test, not just this case.
        ASSERT_EQ(BoxAt(c.bytes, 0, limit, box), c.reads) << c.name;
        if (!c.reads) continue;
        EXPECT_EQ(box.DataStart, c.dataStart) << c.name;
        EXPECT_EQ(box.BoxEnd, c.boxEnd) << c.name;
        EXPECT_TRUE(box.Is("free")) << c.name;
    }
    TBoxHeader box;
    const TBytes bytes = Box("free", payload);
    EXPECT_FALSE(BoxAt(bytes, 0, bytes.size() + 1, box)) << "limit beyond the buffer";
    EXPECT_FALSE(BoxAt(bytes, 5, 4, box)) << "position beyond the limit";
    // SIZE_MAX - 2 plus the 8 header bytes wraps round to 5, which would pass a plain comparison
    // with the 12-byte buffer.
    EXPECT_FALSE(BoxAt(bytes, SIZE_MAX - 2, bytes.size(), box)) << "position near the top of size_t";
}

TEST(ReadN, SizesZeroToEightAndBounds)
{
    const TBytes b = Str("\x01\x02\x03\x04\x05\x06\x07\x08\x09"sv);
    // Starts at a nonzero value, so that the read of size 0 has to store 0 itself.
    std::uint64_t value = 99;
    std::size_t pos = 0;
    EXPECT_TRUE(ReadN(b, pos, b.size(), value, 0));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(pos, 0u);
    EXPECT_TRUE(ReadN(b, pos, b.size(), value, 3));
    EXPECT_EQ(value, 0x010203u);
    EXPECT_EQ(pos, 3u);
    pos = 1;
    EXPECT_TRUE(ReadN(b, pos, b.size(), value, 8));
    EXPECT_EQ(value, 0x0203040506070809u);
    // Eight bytes from position 1 end exactly at the buffer's ninth byte, which is still allowed.
    EXPECT_EQ(pos, 9u);

    pos = 0;
    // All nine bytes are there, so it is the width that is refused: nine bytes do not fit into 64
    // bits.
    EXPECT_FALSE(ReadN(b, pos, b.size(), value, 9)) << "size 9";
    pos = 7;
    EXPECT_FALSE(ReadN(b, pos, b.size(), value, 3)) << "past the end";
    // A refused read does not advance the position, and the value of the last good read is gone,
    // so a caller can't mistake it for a new one.
    EXPECT_EQ(pos, 7u);
    EXPECT_EQ(value, 0u);
    pos = 0;
    EXPECT_FALSE(ReadN(b, pos, 2, value, 3)) << "past the limit";
    pos = 0;
    EXPECT_FALSE(ReadN(b, pos, 100, value, 10)) << "limit beyond the buffer";
    pos = 8;
    // One byte is left at position 8; the limit of 100 alone would let both through.
    EXPECT_FALSE(ReadN(b, pos, 100, value, 2)) << "limit beyond the buffer is cut to it";
}

TEST(TopLevelWalk, StopsQuietlyAtBadHeaders)
{
    // Joins the names of the visited boxes, each followed by a comma, so one string shows both
    // their order and where the walk stopped.
    const auto names = [](const TBytes& file, TMinimumBoxSize minimum) {
        std::string out;
        TMemoryByteSource source(file);
        WalkTopLevelBoxes(source, minimum, [&](const TTopLevelBox& box) {
            out += std::string(box.Name, 4) + ",";
            return true;
        });
        return out;
    };
    const TBytes a = Box("aaaa", Str("x")), b = Box("bbbb", {});
    EXPECT_EQ(names(Cat({a, b, LargeBox("cccc", {}), OpenBox("dddd", Str("rest"))}), TMinimumBoxSize::HeaderSize),
              "aaaa,bbbb,cccc,dddd,");
    EXPECT_EQ(names(Cat({a, Be(20, 4), Str("bb")}), TMinimumBoxSize::HeaderSize), "aaaa,") << "header cut";
    EXPECT_EQ(names(Cat({a, SizedBox(20, "bbbb", {})}), TMinimumBoxSize::HeaderSize), "aaaa,") << "box past the end";
    // The intact box after the bad one is not reported: the walk does not search for the next
    // plausible header.
    EXPECT_EQ(names(Cat({a, SizedBox(4, "bbbb", {}), b}), TMinimumBoxSize::HeaderSize), "aaaa,") << "size 4";
    EXPECT_EQ(names(Cat({a, Be(1, 4), Str("bbbb"), Be(0, 4)}), TMinimumBoxSize::HeaderSize), "aaaa,")
        << "largesize cut";

    // A largesize of 8..15 ends the walk under the header rule but not under the video rule.
    const TBytes smallLarge = Cat({Be(1, 4), Str("cccc"), Be(12, 8), b});
    EXPECT_EQ(names(smallLarge, TMinimumBoxSize::HeaderSize), "");
    // The size 12 is smaller than the 16-byte header, so the next header would start inside the
    // largesize field. What follows the first name is therefore left open.
    EXPECT_TRUE(names(smallLarge, TMinimumBoxSize::Eight).starts_with("cccc,"));
    EXPECT_EQ(names({}, TMinimumBoxSize::HeaderSize), "");
}

TEST(TopLevelWalk, FileOfTinyBoxesCostsFewReadsAndEndsAtTheCap)
{
    // Counts the reads a walk makes.
    class TCountingSource final : public TByteSource {
    public:
        explicit TCountingSource(std::span<const std::uint8_t> bytes) : memory_(bytes) {}
        std::uint64_t Size() override { return memory_.Size(); }
        std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
        {
            ++Reads;
            return memory_.ReadAt(offset, buffer, count);
        }
        int Reads = 0;

    private:
        TMemoryByteSource memory_;
    };

    TBytes file;
    const TBytes tiny = Box("free", {});
    // Twice as many boxes as the cap, so that the cap and not the end of the file stops the walk.
    for (std::uint32_t i = 0; i < 2 * MaxTopLevelBoxes; ++i) file.insert(file.end(), tiny.begin(), tiny.end());
    TCountingSource source(file);
    std::uint32_t visited = 0;
    WalkTopLevelBoxes(source, TMinimumBoxSize::HeaderSize, [&](const TTopLevelBox&) {
        ++visited;
        return true;
    });
    EXPECT_EQ(visited, MaxTopLevelBoxes);
    // One read for each header would already need MaxTopLevelBoxes reads; the bound holds only if
    // a read brings in the headers of many boxes.
    EXPECT_LT(source.Reads, static_cast<int>(MaxTopLevelBoxes / 100));
}
