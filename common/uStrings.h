// UTF-16 helpers shared by every module: UTF-8 conversion and the ASCII-only
// case rules used for names, extensions and keywords.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Decodes UTF-8; each invalid or truncated sequence becomes one "?".
std::u16string Utf8ToUtf16(std::string_view text);
std::u16string Utf8ToUtf16(std::span<const std::uint8_t> bytes);
// Encodes UTF-16; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

char16_t AsciiLower(char16_t c);
std::u16string AsciiLowerCase(std::u16string_view text);
// Equal ignoring ASCII letter case.
bool SameTextAscii(std::u16string_view a, std::u16string_view b);
bool EndsWithAscii(std::u16string_view text, std::u16string_view suffix);
// Trims leading and trailing blanks and control characters (code units <= 32).
std::u16string_view TrimBlanks(std::u16string_view text);

// Plain ASCII literals for tests and tools.
std::u16string U16(std::string_view ascii);
