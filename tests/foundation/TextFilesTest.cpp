/*
 * Checks reading files as bytes, turning bytes into lines, and writing lines back. Decoding picks
 * the encoding from a leading signature, with UTF-8 when there is none, and splits at line breaks
 * up to a limit. Saving writes UTF-8 with a signature, which the loader must read back unchanged.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "uPlatform.h"
#include "uStrings.h"
#include "uTextFiles.h"

TEST(TextFiles, ReadFileBytesSizeLimitIsInclusive)
{
    TTempDir dir;
    const auto path = dir.File(u"big.bin");
    std::vector<std::uint8_t> bytes(MaxReadableFileSize, 0x5A);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    EXPECT_EQ(ReadFileBytesW(path).size(), MaxReadableFileSize);
    // One byte over the limit gives an empty result, not a shortened one, so callers cannot tell
    // it from a missing or empty file.
    bytes.push_back(1);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    EXPECT_TRUE(ReadFileBytesW(path).empty());
    EXPECT_TRUE(ReadFileBytesW(dir.File(u"missing")).empty());
    EXPECT_TRUE(ReadFileBytesW(dir.Path()).empty());  // a folder
}

TEST(TextFiles, DecodingAndLineBreaks)
{
    struct Case {
        // A std::string with an explicit length, because the UTF-16 cases contain zero bytes that
        // would end a C string early.
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    // A final line break adds no empty line, so "\n" is one empty line. CR LF is one break, but LF
    // CR is two. A broken UTF-8 sequence becomes a question mark and the character after it is
    // kept.
    const Case cases[] = {
        {"", {}},
        {"\xFF\xFE", {}},
        {std::string("\xFF\xFE" "a\0b", 5), {u"a"}},  // trailing odd byte ignored
        {std::string("\xFF\xFE" "a\0\r\0\n\0\xE4\x00", 10), {u"a", u"\u00E4"}},
        {"\xEF\xBB\xBF" "a\r\nb\r\n", {u"a", u"b"}},
        {"a\r\nb\r\n", {u"a", u"b"}},
        {"a\n\nb", {u"a", u"", u"b"}},
        {"a\r", {u"a"}},
        {"a\n\rb", {u"a", u"", u"b"}},
        {"\n", {u""}},
        {"x\xC3(y", {u"x?(y"}},
        {"\xE6\x97\xA5\xE6\x9C\xAC", {u"\u65E5\u672C"}},
        {"\xF0\x9F\x93\xB7", {u"\U0001F4F7"}},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        const auto path = dir.File(u"t.txt");
        ASSERT_TRUE(WriteFileBytes(path, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())));
        // The old entry must vanish even when the file has no lines.
        TLines lines{u"stale"};
        LoadTextLinesAuto(path, lines);
        EXPECT_EQ(lines, c.lines) << "bytes: " << c.bytes;
    }
}

TEST(TextFiles, LinesStopAtTheLimit)
{
    // A file of nothing but line breaks used to become one string per break.
    TLines lines;
    DecodeTextLines(TByteArray(MaxTextLines + 10, '\n'), lines);
    EXPECT_EQ(lines.size(), MaxTextLines);
    // These breaks give MaxTextLines - 1 empty lines, so "last" is the final line that fits and
    // "beyond" is dropped.
    std::string text(MaxTextLines - 1, '\n');
    text += "last\nbeyond";
    DecodeTextLines(TByteArray(text.begin(), text.end()), lines);
    ASSERT_EQ(lines.size(), MaxTextLines);
    EXPECT_EQ(lines.back(), u"last");
}

TEST(TextFiles, SaveWritesSignatureAndCrLf)
{
    TTempDir dir;
    const auto path = dir.File(u"out.txt");
    SaveTextLinesUTF8(path, {u"a", u"b"});
    EXPECT_EQ(ReadFileBytesW(path), Bytes("\xEF\xBB\xBF" "a\r\nb\r\n"));
    // Saving no lines must replace the earlier content and leave just the signature.
    SaveTextLinesUTF8(path, {});
    EXPECT_EQ(ReadFileBytesW(path), Bytes("\xEF\xBB\xBF"));
}

TEST(TextFiles, NonAnsiPathRoundTrips)
{
    TTempDir dir;
    const std::u16string path = dir.File(u"\u5199\u771F-\u00FC.txt");
    const TLines lines{u"\u6771\u4EAC", u"", u"M\u00FCnchen"};
    SaveTextLinesUTF8(path, lines);
    TLines back;
    LoadTextLinesAuto(path, back);
    EXPECT_EQ(back, lines);
}

TEST(TextFiles, SaveReportsCannotCreate)
{
    TTempDir dir;
    // The parent folder is never created, so the file cannot be either.
    const std::u16string path = dir.File(u"no-such-folder") + plat::PathSeparator() + u"x.txt";
    try {
        SaveTextLinesUTF8(path, {u"a"});
        FAIL() << "no error raised";
    } catch (const ECannotCreate& e) {
        EXPECT_EQ(e.Message, u"Cannot create " + path);
    }
}
