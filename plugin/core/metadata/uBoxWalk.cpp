/*
 * Decodes box headers from loaded bytes or straight from a source, under the same size rules: 1
 * means a 64-bit size follows, 0 means the box takes the rest of the range. The walk over a source
 * fetches headers through a read-ahead block, checks that the box fits, hands it to the visitor
 * and then moves on by the box's size.
 */
#include "metadata/uBoxWalk.h"

#include <algorithm>
#include <cstring>

#include "uCancel.h"

// The parameter type takes a four-letter literal with its closing zero; only the four letters are
// compared, as Name has no terminator.
bool TBoxHeader::Is(const char (&name)[5]) const { return std::memcmp(Name, name, 4) == 0; }
bool TTopLevelBox::Is(const char (&name)[5]) const { return std::memcmp(Name, name, 4) == 0; }

bool BoxAt(std::span<const std::uint8_t> b, std::size_t pos, std::size_t limit, TBoxHeader& box)
{
    if (limit > b.size() || !BytesFit(limit, pos, 8)) return false;
    std::uint64_t size = BigEndian32(&b[pos]);
    std::uint64_t header = 8;
    if (size == 1) {
        if (!BytesFit(limit, pos, 16)) return false;
        size = BigEndian64(&b[pos + 8]);
        header = 16;
    } else if (size == 0) {
        size = limit - pos;
    }
    // Compared with the room left, since pos + size could wrap for a huge 64-bit size. With pos
    // 100, limit 200 and a size field of 50, DataStart becomes 108 and BoxEnd 150.
    if (size < header || size > limit - pos) return false;
    std::memcpy(box.Name, &b[pos + 4], 4);
    box.DataStart = pos + static_cast<std::size_t>(header);
    box.BoxEnd = pos + static_cast<std::size_t>(size);
    return true;
}

bool ReadN(std::span<const std::uint8_t> b, std::size_t& pos, std::size_t limit, std::uint64_t& value,
           unsigned size)
{
    value = 0;
    limit = std::min(limit, b.size());
    if (size > 8 || !BytesFit(limit, pos, size)) return false;
    value = LoadBigEndian(b.data() + pos, size);
    pos += size;
    return true;
}

namespace {

// Box headers read through one block, so that a file of many small boxes
// costs one read per block rather than one per header. The block doubles with
// each refill, so a file of a few large boxes still reads little more than
// its headers.
class THeaderBlock {
public:
    explicit THeaderBlock(TByteSource& source) : source_(source) {}

    // Copies count (at most 16) bytes at offset into out; false when they do not read.
    bool Read(std::uint64_t offset, std::uint8_t* out, std::size_t count)
    {
        // The first test keeps offset - start_ from wrapping. A miss restarts the block at offset,
        // reading 16 bytes, then 32, 64 and so on up to 4096; the initial 16 is why count may not
        // exceed 16.
        if (offset < start_ || offset - start_ + count > filled_) {
            start_ = offset;
            filled_ = source_.ReadAt(offset, block_, readSize_);
            readSize_ = std::min(readSize_ * 2, sizeof block_);
        }
        if (offset - start_ + count > filled_) return false;
        std::memcpy(out, block_ + (offset - start_), count);
        return true;
    }

private:
    TByteSource& source_;
    std::uint8_t block_[4096];
    std::size_t readSize_ = 16;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace

void WalkBoxes(TByteSource& source, std::uint64_t begin, std::uint64_t end, TMinimumBoxSize minimum,
               const std::function<bool(const TTopLevelBox&)>& visit)
{
    end = std::min(end, source.Size());
    THeaderBlock headers(source);
    std::uint64_t start = begin;
    // Testing end >= 8 first keeps end - 8 from wrapping; fewer than 8 trailing bytes end the walk
    // quietly.
    for (std::uint32_t count = 0; count < MaxTopLevelBoxes && end >= 8 && start <= end - 8; ++count) {
        std::uint8_t header[16];
        if (CancelRequested() || !headers.Read(start, header, 8)) return;
        TTopLevelBox box;
        box.Start = start;
        box.HeaderSize = 8;
        std::memcpy(box.Name, header + 4, 4);
        std::uint64_t size = BigEndian32(header);
        if (size == 1) {
            if (!headers.Read(start + 8, header + 8, 8)) return;
            size = BigEndian64(header + 8);
            box.HeaderSize = 16;
        } else if (size == 0) {
            size = end - start;
        }
        // Under Eight, a 64-bit size of 8 to 15 passes although its header takes 16 bytes, so
        // visit can get a Size below HeaderSize.
        const std::uint64_t smallest = minimum == TMinimumBoxSize::HeaderSize ? box.HeaderSize : 8;
        // A size of at least 8 ensures progress, and one within end - start keeps the next start
        // from passing end.
        if (size < smallest || size > end - start) return;
        box.Size = size;
        if (!visit(box)) return;
        start += size;
    }
}

void WalkTopLevelBoxes(TByteSource& source, TMinimumBoxSize minimum,
                       const std::function<bool(const TTopLevelBox&)>& visit)
{
    WalkBoxes(source, 0, source.Size(), minimum, visit);
}
