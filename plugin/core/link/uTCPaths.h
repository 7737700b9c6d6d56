// Path and name helpers of the file-manager link: comparing folder paths and
// file names the way the file manager's file system does (ordinal, case
// ignored), splitting paths, and the sorted name list of a selection transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Largest WM_COPYDATA path reply taken, in bytes.
inline constexpr std::size_t MaxTCReplyBytes = 65536;
// The folder of the file manager's WM_COPYDATA path reply (tag, data, byte
// count): UTF-16 text up to its first zero. False, with path untouched, for
// another tag than TCPathReplyTag, no data, an odd count, fewer than 2 or more
// than MaxTCReplyBytes bytes.
bool ParseTCPathReply(std::uintptr_t tag, const void* data, std::size_t bytes, std::u16string& path);

// Equal by ComparePathText.
bool SamePathText(std::u16string_view a, std::u16string_view b);
// Ordinal comparison with case ignored: -1, 0 or +1, and -2 when the system
// comparison fails (callers treat that as "less").
int ComparePathText(std::u16string_view a, std::u16string_view b);
// v without its trailing "\" and "/" characters (C:\ becomes C:).
std::u16string TrimPathDelimiter(std::u16string_view v);
// Splits at the last "\" or "/": dir keeps the delimiter, name is the rest;
// without a delimiter dir is empty and name is v.
void SplitWidePath(std::u16string_view v, std::u16string& dir, std::u16string& name);
// Sorts names[l..r] in place in ascending ComparePathText order.
void SortNames(std::vector<std::u16string>& names, std::int32_t l, std::int32_t r);
// Binary search of a list sorted by SortNames.
bool ContainsName(const std::vector<std::u16string>& names, std::u16string_view name);
