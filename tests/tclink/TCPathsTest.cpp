/*
 * Checks path text handling: comparison, trimming, splitting, sorting with lookup, and decoding of
 * a path reply. Comparison underlies the rest, as SortNames must order names by ComparePathText
 * and the lookups run on lists it has sorted. Most tests are tables of inputs and results; the
 * sorting test generates its lists and checks properties instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "link/uTCPaths.h"
#include "TestSupport.h"
#include "uTCProtocol.h"

TEST(TCPaths, ComparePathTextIsOrdinalAfterUpperCasing)
{
    struct Case {
        std::u16string a, b;
        int expected;
    };
    // Expected values are exactly -1, 0 or 1, not just a sign. Sharp s stays 0xDF, which is above
    // 'S' (0x53), hence 1.
    const Case cases[] = {
        {u"\u00C4.JPG", u"\u00E4.jpg", 0},    // Ä / ä
        {u"a.jpg", u"B.jpg", -1},
        {u"B.jpg", u"a.jpg", 1},
        {u"_", u"a", 1},                      // '_' (0x5F) after 'A' (0x41): upper-cased, not lower-cased
        {u"IMG_0001.JPG", u"img_0001.jpg", 0},
        {u"\u0416", u"\u0436", 0},            // Ж / ж
        {u"\u00DF", u"SS", 1},                // no multi-letter mapping
        {u"abc", u"ab", 1},
        {u"", u"", 0},
        {u"", u"a", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComparePathText(c.a, c.b), c.expected) << Show(c.a) << " vs " << Show(c.b);
        EXPECT_EQ(SamePathText(c.a, c.b), c.expected == 0) << Show(c.a) << " vs " << Show(c.b);
    }
}

TEST(TCPaths, TrimPathDelimiter)
{
    // All trailing delimiters of either kind go, so a drive root loses its backslash too and a
    // path of delimiters becomes empty.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"D:\\Photos\\\\", u"D:\\Photos"},
        {u"C:\\", u"C:"},
        {u"D:/a/", u"D:/a"},
        {u"\\/\\", u""},
        {u"", u""},
        {u"a\\b", u"a\\b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TrimPathDelimiter(in), out) << Show(in);
}

TEST(TCPaths, SplitWidePath)
{
    struct Case {
        std::u16string path, dir, name;
    };
    // The directory keeps its final delimiter, so dir + name gives back the path in each case.
    const Case cases[] = {
        {u"D:/a/b.jpg", u"D:/a/", u"b.jpg"},
        {u"C:\\x/y\\IMG.JPG", u"C:\\x/y\\", u"IMG.JPG"},
        {u"b.jpg", u"", u"b.jpg"},
        {u"C:\\", u"C:\\", u""},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        // Starting from "old" exposes an output that is left unwritten where an empty string is
        // expected.
        std::u16string dir = u"old", name = u"old";
        SplitWidePath(c.path, dir, name);
        EXPECT_EQ(dir, c.dir) << Show(c.path);
        EXPECT_EQ(name, c.name) << Show(c.path);
    }
}

namespace {

// Neighbours may compare equal, as "a" and "A" do.
bool SortedByPathText(const std::vector<std::u16string>& names)
{
    for (std::size_t i = 1; i < names.size(); ++i)
        if (ComparePathText(names[i - 1], names[i]) > 0) return false;
    return true;
}

}  // namespace

TEST(TCPaths, SortNamesSortsEveryOrderAndFindsEveryName)
{
    // The fixed seed repeats the same lists on every run, so a reported round can be reproduced.
    std::mt19937 random(7);
    // Few letters in both cases and at most four per name make duplicates and names differing only
    // by case likely.
    const std::u16string letters = u"aAbB_z\u00E4\u00C40";
    for (int round = 0; round < 200; ++round) {
        std::vector<std::u16string> names(random() % 40);
        for (auto& name : names)
            for (int k = 0, n = 1 + random() % 4; k < n; ++k) name += letters[random() % letters.size()];
        // Of every four rounds one starts ascending and one descending, by raw code units rather
        // than path order; the other two stay random.
        if (round % 4 == 1) std::sort(names.begin(), names.end());
        if (round % 4 == 2) std::sort(names.rbegin(), names.rend());
        const auto original = names;
        // Both bounds are inclusive, so an empty list would give a last index of -1; lists below
        // two names are in order already.
        if (names.size() >= 2) SortNames(names, 0, static_cast<int>(names.size()) - 1);

        ASSERT_TRUE(SortedByPathText(names)) << "round " << round;
        ASSERT_TRUE(std::is_permutation(names.begin(), names.end(), original.begin(), original.end()));
        for (const auto& name : original) EXPECT_TRUE(ContainsName(names, name)) << Show(name);
        // Generated names have at most four characters, so this one cannot be among them.
        EXPECT_FALSE(ContainsName(names, u"missing.jpg"));
    }
}

TEST(TCPaths, SortNamesTouchesOnlyItsRange)
{
    std::vector<std::u16string> names = {u"z", u"d", u"C", u"b", u"A"};
    // Positions 1 to 3 hold d, C, b and become b, C, d; z and A stay put although they are out of
    // order.
    SortNames(names, 1, 3);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"z", u"b", u"C", u"d", u"A"}));
}

TEST(TCPaths, ContainsNameIgnoresCase)
{
    std::vector<std::u16string> names = {u"img_0002.jpg", u"IMG_0001.JPG", u"\u00E4.jpg"};
    // The list starts out of order and is sorted before the lookups.
    SortNames(names, 0, 2);
    EXPECT_TRUE(ContainsName(names, u"img_0001.jpg"));
    EXPECT_TRUE(ContainsName(names, u"\u00C4.JPG"));
    EXPECT_FALSE(ContainsName(names, u"img_0003.jpg"));
    EXPECT_FALSE(ContainsName({}, u"a"));
}

TEST(TCPaths, PathReplyIsTextUpToItsFirstZeroWithinItsBounds)
{
    // Copies the code units as raw bytes, two for each, including any zeros inside the view.
    const auto bytesOf = [](std::u16string_view text) {
        return std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(text.data()),
                                          reinterpret_cast<const unsigned char*>(text.data() + text.size()));
    };
    // Explicit lengths keep the embedded zeros: "C:\Fotos\" is 9 units and its zero the tenth.
    // Without them the view would end before the zero.
    const struct {
        const char* name;
        std::uintptr_t tag;
        std::vector<unsigned char> bytes;
        bool ok;
        std::u16string path;
    } cases[] = {
        {"folder with its zero", TCPathReplyTag, bytesOf(std::u16string_view(u"C:\\Fotos\\\0", 10)), true, u"C:\\Fotos\\"},
        {"no zero", TCPathReplyTag, bytesOf(u"D:\\"), true, u"D:\\"},
        {"text after the zero is dropped", TCPathReplyTag, bytesOf(std::u16string_view(u"E:\\\0junk", 8)), true, u"E:\\"},
        {"only a zero", TCPathReplyTag, bytesOf(std::u16string_view(u"\0", 1)), true, u""},
        {"other tag", TCPathRequestTag, bytesOf(u"C:\\"), false, u""},
        {"odd count", TCPathReplyTag, {'C', 0, ':'}, false, u""},
        {"one byte", TCPathReplyTag, {'C'}, false, u""},
        {"empty", TCPathReplyTag, {}, false, u""},
        {"too long", TCPathReplyTag, std::vector<unsigned char>(MaxTCReplyBytes + 2, 'a'), false, u""},
    };
    for (const auto& c : cases) {
        std::u16string path = u"before";
        // One byte in, so the text is not aligned for char16_t.
        std::vector<unsigned char> buffer(c.bytes.size() + 1);
        std::copy(c.bytes.begin(), c.bytes.end(), buffer.begin() + 1);
        // The empty case passes a null pointer with a count of 0.
        EXPECT_EQ(ParseTCPathReply(c.tag, c.bytes.empty() ? nullptr : buffer.data() + 1, c.bytes.size(), path), c.ok)
            << c.name;
        // A rejected reply must leave path as it was, which tells it apart from an accepted reply
        // holding an empty path.
        EXPECT_EQ(path, c.ok ? c.path : u"before") << c.name;
    }
}
