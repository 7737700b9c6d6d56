/*
 * Checks the number parsers and the low-level byte helpers. One table runs each text through three
 * decimal grammars, so their differences can be read off a single row; a second table covers
 * unsigned numbers with an upper limit. The last test covers range checks and byte order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "uBytes.h"
#include "uDecimal.h"
#include "uStrings.h"

namespace {

// Accepted by the grammar: a finite value, an infinity or NaN; or rejected.
enum class TOutcome { Rejected, Value, Infinite, NotANumber };

// There is one value for all three grammars: they differ in what they accept, not in what an
// accepted text means.
struct TDecimalCase {
    const char* text;
    TOutcome iso;       // Iso6709Decimal
    TOutcome xmp;       // XmpDecimal
    TOutcome settings;  // SettingsDecimal
    double value;       // when the outcome is Value
};

constexpr auto R = TOutcome::Rejected;
constexpr auto V = TOutcome::Value;
constexpr auto I = TOutcome::Infinite;
constexpr auto N = TOutcome::NotANumber;

// A rejected text must give no value. The ASSERTs guard the dereferences and leave only this
// function, so the other grammars and rows still run.
void Check(std::u16string_view text, TDecimalSyntax syntax, TOutcome expected, double value, const char* grammar)
{
    const auto got = ParseDotDecimal(text, syntax);
    const std::string where = Utf16ToUtf8(text) + " (" + grammar + ")";
    switch (expected) {
    case TOutcome::Rejected: EXPECT_FALSE(got) << where; break;
    case TOutcome::Value:
        ASSERT_TRUE(got) << where;
        EXPECT_DOUBLE_EQ(*got, value) << where;
        break;
    case TOutcome::Infinite: ASSERT_TRUE(got && std::isinf(*got)) << where; break;
    case TOutcome::NotANumber: ASSERT_TRUE(got && std::isnan(*got)) << where; break;
    }
}

}  // namespace

TEST(Decimal, OneTableForEveryGrammar)
{
    // Each grammar accepts what the one to its left does. ISO 6709 takes a sign, digits and a
    // point, XMP adds exponents, and settings add "+-5", infinities and NaN. The text 1e999 is
    // rejected even by settings: a number that overflows does not turn into infinity.
    const TDecimalCase cases[] = {
        {"48.5", V, V, V, 48.5},
        {"-11.25", V, V, V, -11.25},
        {"+7", V, V, V, 7},
        {".5", V, V, V, 0.5},
        {"5.", V, V, V, 5},
        {"007", V, V, V, 7},
        {"1e2", R, V, V, 100},
        {"-2.5E-1", R, V, V, -0.25},
        {"1.e+1", R, V, V, 10},
        {"+-5", R, R, V, -5},
        {"inf", R, R, I, 0},
        {"-Infinity", R, R, I, 0},
        {"nan", R, R, N, 0},
        {"1e999", R, R, R, 0},
        {"", R, R, R, 0},
        {"+", R, R, R, 0},
        {"-", R, R, R, 0},
        {".", R, R, R, 0},
        {"++5", R, R, R, 0},
        {"-+5", R, R, R, 0},
        {"--5", R, R, R, 0},
        {"1.2.3", R, R, R, 0},
        {"1e", R, R, R, 0},
        {"e5", R, R, R, 0},
        {"0x10", R, R, R, 0},
        {" 1", R, R, R, 0},
        {"1 ", R, R, R, 0},
        {"1,5", R, R, R, 0},
        {"info", R, R, R, 0},
        {"\xc2\xb9", R, R, R, 0},  // a superscript one
    };
    for (const auto& c : cases) {
        const std::u16string text = Utf8ToUtf16(c.text);
        Check(text, Iso6709Decimal, c.iso, c.value, "ISO 6709");
        Check(text, XmpDecimal, c.xmp, c.value, "XMP");
        Check(text, SettingsDecimal, c.settings, c.value, "settings");
    }
}

TEST(Decimal, UnsignedWithLimit)
{
    struct Case {
        const char16_t* text;
        std::uint64_t max;
        bool valid;
        std::uint64_t value;
    };
    // The limit itself is valid. 18446744073709551616 is 2^64, which would wrap to 0 in 64 bits
    // and then pass as a small number, so overflow has to be caught while the digits are read.
    const Case cases[] = {
        {u"0", 2, true, 0},
        {u"2", 2, true, 2},
        {u"3", 2, false, 0},
        {u"4294967295", 0xFFFFFFFFu, true, 0xFFFFFFFFu},
        {u"4294967296", 0xFFFFFFFFu, false, 0},
        {u"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
        {u"18446744073709551616", UINT64_MAX, false, 0},
        {u"", 9, false, 0},
        {u"+1", 9, false, 0},
        {u" 1", 9, false, 0},
        {u"0x1", 9, false, 0},
    };
    for (const auto& c : cases) {
        // No row expects 99, so a parser that reports success without storing a value is noticed.
        std::uint64_t value = 99;
        EXPECT_EQ(ParseUnsignedDecimal(c.text, c.max, value), c.valid) << Utf16ToUtf8(c.text);
        if (c.valid) {
            EXPECT_EQ(value, c.value) << Utf16ToUtf8(c.text);
        }
    }
}

TEST(Bytes, FitAndByteOrder)
{
    // The arguments are size, offset and count. 6 + 4 = 10 just fits and 7 + 4 does not; an empty
    // range may start at the end, but not beyond it.
    EXPECT_TRUE(BytesFit(10, 6, 4));
    EXPECT_FALSE(BytesFit(10, 7, 4));
    EXPECT_TRUE(BytesFit(10, 10, 0));
    EXPECT_FALSE(BytesFit(10, 11, 0));
    EXPECT_FALSE(BytesFit(10, 2, UINT64_MAX));  // offset + count would wrap
    // Here offset + count wraps to 0, which a check by plain addition would accept.
    EXPECT_FALSE(BytesFit(UINT64_MAX, UINT64_MAX - 1, 2));

    const std::uint8_t b[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    // The second argument selects little-endian order.
    EXPECT_EQ(LoadU16(b, false), 0x0102u);
    EXPECT_EQ(LoadU16(b, true), 0x0201u);
    EXPECT_EQ(LoadU32(b, false), 0x01020304u);
    EXPECT_EQ(LoadU32(b, true), 0x04030201u);
    EXPECT_EQ(BigEndian64(b), 0x0102030405060788u);
    EXPECT_EQ(LoadBigEndian(b, 3), 0x010203u);
    EXPECT_EQ(LoadLittleEndian(b, 3), 0x030201u);
    // Loading zero bytes gives 0.
    EXPECT_EQ(LoadBigEndian(b, 0), 0u);
}
