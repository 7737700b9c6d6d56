/*
 * Turns text files into lists of lines and back. Loading goes from path to bytes, from bytes to
 * one UTF-16 string chosen by the leading bytes, and from there to lines. A failed read travels
 * down that path as an empty array and ends as an empty list, while saving reports failure by
 * exception.
 */
#include "uTextFiles.h"

#include <span>

#include "uBytes.h"
#include "uPlatform.h"
#include "uStrings.h"

TByteArray ReadFileBytesW(const std::u16string& path, std::uint64_t maxSize)
{
    plat::TReadFile file;
    if (!file.Open(path)) return {};
    const auto size = file.Size();
    if (!size || *size > maxSize) return {};
    TByteArray bytes(static_cast<std::size_t>(*size));
    // A file that shrank since Size() gives a short count, and the whole read is dropped rather
    // than returned with a tail of zeros.
    if (!bytes.empty() && file.ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) return {};
    return bytes;
}

static void SplitLines(const std::u16string& text, TLines& lines)
{
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size() && lines.size() < MaxTextLines) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        // CR LF is one break but LF CR is two: "b\n\rc" gives "b", "" and "c".
        i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    // Text after the last break is a line of its own, while "a\r\n" gives just "a".
    if (start < text.size() && lines.size() < MaxTextLines) lines.push_back(text.substr(start));
}

void DecodeTextLines(const TByteArray& bytes, TLines& lines)
{
    lines.clear();
    if (bytes.empty()) return;
    std::u16string text;
    const std::span<const std::uint8_t> all(bytes);
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        // An odd last byte is dropped: 9 bytes give (9 - 2) / 2 = 3 units.
        const std::size_t units = (bytes.size() - 2) / 2;
        text.resize(units);
        for (std::size_t i = 0; i < units; ++i)
            text[i] = static_cast<char16_t>(LoadU16(&bytes[2 + 2 * i], true));
    } else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        text = Utf8ToUtf16(all.subspan(3));
    } else {
        text = Utf8ToUtf16(all);
    }
    SplitLines(text, lines);
}

void LoadTextLinesAuto(const std::u16string& path, TLines& lines)
{
    DecodeTextLines(ReadFileBytesW(path), lines);
}

ECannotCreate::ECannotCreate(const std::u16string& path)
    : std::runtime_error("Cannot create " + Utf16ToUtf8(path)), Message(u"Cannot create " + path)
{
}

void SaveTextLinesUTF8(const std::u16string& path, const TLines& lines)
{
    std::string out = "\xEF\xBB\xBF";
    for (const auto& line : lines) {
        out += Utf16ToUtf8(line);
        out += "\r\n";
    }
    bool written = false;
    {
        // The file object is destroyed at the end of this block, before the deletion below.
        plat::TWriteFile file;
        if (!file.Create(path)) throw ECannotCreate(path);
        written = file.Write(out.data(), out.size());
    }
    if (!written) {  // a full disk: no truncated file stays behind
        plat::DeleteFilePath(path);
        throw ECannotCreate(path);
    }
}
