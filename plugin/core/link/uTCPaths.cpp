/*
 * Decodes the file manager's path reply and gives the link one notion of equal and ordered names.
 * SamePathText, SortNames and ContainsName all rest on ComparePathText; sorting and searching must
 * keep using the same order, or the binary search misses names that are present.
 */
#include "link/uTCPaths.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "uPlatform.h"
#include "uTCProtocol.h"

bool ParseTCPathReply(std::uintptr_t tag, const void* data, std::size_t bytes, std::u16string& path)
{
    if (tag != TCPathReplyTag || !data || bytes < 2 || bytes > MaxTCReplyBytes || bytes % 2 != 0) return false;
    std::u16string text(bytes / 2, u'\0');
    std::memcpy(text.data(), data, bytes);  // the sender's buffer need not be aligned
    // With no zero in the text, find returns npos and min keeps the full length. A reply that
    // starts with a zero gives an empty path and still counts as success.
    text.resize(std::min(text.find(u'\0'), text.size()));
    path = std::move(text);
    return true;
}

bool SamePathText(std::u16string_view a, std::u16string_view b) { return ComparePathText(a, b) == 0; }

int ComparePathText(std::u16string_view a, std::u16string_view b) { return plat::CompareOrdinalIgnoreCase(a, b); }

std::u16string TrimPathDelimiter(std::u16string_view v)
{
    std::size_t end = v.size();
    while (end > 0 && (v[end - 1] == u'\\' || v[end - 1] == u'/')) --end;
    return std::u16string(v.substr(0, end));
}

void SplitWidePath(std::u16string_view v, std::u16string& dir, std::u16string& name)
{
    const std::size_t cut = v.find_last_of(u"\\/");
    // "C:\a.jpg" has its cut at 2, so the name starts at 3: dir "C:\", name "a.jpg".
    const std::size_t nameStart = cut == std::u16string_view::npos ? 0 : cut + 1;
    dir.assign(v.substr(0, nameStart));
    name.assign(v.substr(nameStart));
}

void SortNames(std::vector<std::u16string>& names, std::int32_t l, std::int32_t r)
{
    // Bounds are inclusive; a range outside the list leaves it unsorted.
    if (l < 0 || r >= static_cast<std::int32_t>(names.size())) return;
    auto at = [&names](std::int32_t k) -> std::u16string& { return names[static_cast<std::size_t>(k)]; };
    // Quicksort around the middle element; the smaller part recurses and the
    // larger one loops, so the depth stays logarithmic whatever the order.
    while (l < r) {
        // A copy, because the swaps below can move the pivot element while it is still being
        // compared against.
        const std::u16string pivot = at(l + (r - l) / 2);
        std::int32_t i = l;
        std::int32_t j = r;
        do {
            while (i < r && ComparePathText(at(i), pivot) < 0) ++i;
            while (j > l && ComparePathText(at(j), pivot) > 0) --j;
            // Elements equal to the pivot are swapped too, so both indexes move on and the loop
            // ends even when all names are equal.
            if (i <= j) {
                std::swap(at(i), at(j));
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - l < r - i) {
            if (l < j) SortNames(names, l, j);
            l = i;
        } else {
            if (i < r) SortNames(names, i, r);
            r = j;
        }
    }
}

bool ContainsName(const std::vector<std::u16string>& names, std::u16string_view name)
{
    // Signed, since hi becomes -1 for an empty list or a name that sorts before the first.
    std::int64_t lo = 0;
    std::int64_t hi = static_cast<std::int64_t>(names.size()) - 1;
    while (lo <= hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        const int c = ComparePathText(names[static_cast<std::size_t>(mid)], name);
        if (c == 0) return true;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}
