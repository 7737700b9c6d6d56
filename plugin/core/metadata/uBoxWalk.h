// ISO base media file boxes (HEIF, JPEG XL, MP4/MOV, CR3): the box header
// rules, bounds-checked reads inside a loaded box, and the walks over the
// boxes of a file or of a box that is not loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "metadata/uByteSource.h"
#include "uBytes.h"
#include "uReaderLimits.h"

// One box header read from memory.
struct TBoxHeader {
    std::size_t DataStart = 0;  // first payload byte
    std::size_t BoxEnd = 0;     // one past the last byte of the box
    char Name[4] = {};          // the 4 type bytes
    bool Is(const char (&name)[5]) const;
    std::size_t PayloadSize() const { return BoxEnd - DataStart; }
};

// Reads the box header at pos of b; the box must lie within [pos, limit) and
// limit within b. Size 1 takes the 64-bit largesize, size 0 runs to limit.
// False (box untouched) when the header does not read or the box does not fit.
bool BoxAt(std::span<const std::uint8_t> b, std::size_t pos, std::size_t limit, TBoxHeader& box);

// Reads a big-endian unsigned value of size (0..8) bytes at pos, which then
// advances. False, with value 0 and pos unchanged, when the bytes do not lie
// before limit (or the end of b) or size exceeds 8.
bool ReadN(std::span<const std::uint8_t> b, std::size_t& pos, std::size_t limit, std::uint64_t& value,
           unsigned size);

// One box of the top-level walk: where it starts, its full size and header size.
struct TTopLevelBox {
    std::uint64_t Start = 0;
    std::uint64_t Size = 0;
    std::uint64_t HeaderSize = 0;
    char Name[4] = {};
    bool Is(const char (&name)[5]) const;
};

// Which box sizes end the top-level walk: those below their header size, or
// (the video reader's rule) those below 8.
enum class TMinimumBoxSize { HeaderSize, Eight };

// Walks the top-level boxes of source from offset 0; visit returns false to
// stop. The walk also stops at a header that does not read, a box that does
// not fit in the file, after MaxTopLevelBoxes boxes, or when the thread's
// cancel flag is set.
void WalkTopLevelBoxes(TByteSource& source, TMinimumBoxSize minimum,
                       const std::function<bool(const TTopLevelBox&)>& visit);
// The same walk over the boxes that lie in [begin, end) of source, such as the
// children of a box that is not loaded; size 0 runs to end.
void WalkBoxes(TByteSource& source, std::uint64_t begin, std::uint64_t end, TMinimumBoxSize minimum,
               const std::function<bool(const TTopLevelBox&)>& visit);
