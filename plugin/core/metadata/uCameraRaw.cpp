#include "metadata/uCameraRaw.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "metadata/uExif.h"
#include "uBytes.h"
#include "uReaderLimits.h"

namespace {

// Bytes loaded around each seek: an IFD with its values, or a JPEG's
// first segments, usually fit.
constexpr std::int64_t WindowBytes = 4096;

constexpr std::uint16_t TagJpgFromRaw = 46;  // RW2: the camera's JPEG, stored as the tag's value
constexpr std::uint16_t TagCompression = 259;
constexpr std::uint16_t TagStripOffsets = 273;
constexpr std::uint16_t TagStripByteCounts = 279;
constexpr std::uint16_t TagSubIfds = 330;
constexpr std::uint16_t CompressionOldJpeg = 6;
constexpr std::uint16_t CompressionJpeg = 7;

// The pieces of a source loaded so far, as one view.
class TWindowedSource {
public:
    explicit TWindowedSource(TByteSource& source)
        : source_(source), length_(static_cast<std::int64_t>(std::min<std::uint64_t>(source.Size(), INT64_MAX)))
    {
        pieces_.SetLength(length_);
    }

    TByteView View() const { return pieces_.View(); }

    // Loads the count bytes at offset, and more up to a window; false when
    // the read fails or would pass MaxRawReadBytes.
    bool Load(std::int64_t offset, std::int64_t count)
    {
        const std::int64_t size = std::min(length_, offset + std::max(count, WindowBytes)) - offset;
        if (size <= 0 || loaded_ + size > MaxRawReadBytes) return false;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (source_.ReadAt(static_cast<std::uint64_t>(offset), bytes.data(), bytes.size()) != bytes.size())
            return false;
        loaded_ += size;
        pieces_.AddPiece(offset, std::move(bytes));
        return true;
    }

    // The pieces loaded, handed on.
    TLoadedBytes Release() { return std::move(pieces_); }

private:
    TByteSource& source_;
    std::int64_t length_;
    TLoadedBytes pieces_;
    std::int64_t loaded_ = 0;
};

// Runs read on views of windows until a run finds every byte it asks for;
// each run loads what the previous one missed, so read must start afresh on
// every call. False when the limits end the runs first.
bool ReadBySeeking(TWindowedSource& windows, const std::function<void(const TByteView&)>& read)
{
    for (int round = 0; round < MaxRawReadRounds; ++round) {
        const TByteView view = windows.View();
        read(view);
        if (view.Complete()) return true;
        if (!windows.Load(view.FirstMissOffset(), view.FirstMissCount())) return false;
    }
    return false;
}

bool ReadBySeeking(TByteSource& source, const std::function<void(const TByteView&)>& read)
{
    TWindowedSource windows(source);
    return ReadBySeeking(windows, read);
}

struct TRange {
    std::int64_t Offset = 0;
    std::int64_t Length = 0;
};

// The bytes of a range of another source.
class TRangeSource final : public TByteSource {
public:
    TRangeSource(TByteSource& source, TRange range) : source_(source), range_(range) {}
    std::uint64_t Size() override { return static_cast<std::uint64_t>(range_.Length); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        const auto length = static_cast<std::uint64_t>(range_.Length);
        if (offset >= length) return 0;
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, length - offset));
        return source_.ReadAt(static_cast<std::uint64_t>(range_.Offset) + offset, buffer, count);
    }

private:
    TByteSource& source_;
    TRange range_;
};

// The embedded JPEG of a RAF file, from the offset and length in its header;
// nullopt for any other file.
std::optional<TRange> RafJpegRange(TByteSource& source)
{
    static constexpr char Magic[] = "FUJIFILMCCD-RAW";
    constexpr std::size_t JpegOffsetField = 84;
    std::uint8_t header[JpegOffsetField + 8];
    if (source.ReadAt(0, header, sizeof header) != sizeof header) return std::nullopt;
    if (std::memcmp(header, Magic, sizeof Magic - 1) != 0) return std::nullopt;
    const std::uint32_t offset = BigEndian32(header + JpegOffsetField);
    const std::uint32_t length = BigEndian32(header + JpegOffsetField + 4);
    if (length < 4 || !BytesFit(source.Size(), offset, length)) return std::nullopt;
    return TRange{offset, length};
}

// ---- position --------------------------------------------------------------

// The TIFF header of the first EXIF segment of the JPEG that b holds; nullopt
// when it has none.
std::optional<std::int64_t> JpegExifTiff(const TByteView& b)
{
    std::optional<std::int64_t> tiff;
    WalkJpegSegments(b, [&](const TJpegSegment& segment) {
        if (segment.Exif) tiff = segment.Position + 10;
        return !segment.Exif;
    });
    return tiff;
}

// 0 when b starts with a TIFF header; nullopt when b holds none.
std::optional<std::int64_t> FileTiff(const TByteView& b)
{
    bool le = false;
    std::int64_t ifd0 = 0;
    if (!ReadTiffHeader(b, 0, TTiffMagic::CameraRaw, le, ifd0)) return std::nullopt;
    return 0;
}

// The EXIF structure of a camera file, with the pieces of the file (RAF: of
// its JPEG) that ParseExif and ReadExifCaptureTime reach in it.
struct TRawExif {
    TLoadedBytes Bytes;
    std::int64_t Tiff = 0;
    TTiffMagic Magic = TTiffMagic::Standard;
};

// Nullopt when the file has no such structure or the limits end the reads
// before ParseExif found every byte it asks for.
std::optional<TRawExif> FindRawExif(TByteSource& source)
{
    const auto raf = RafJpegRange(source);
    const TTiffMagic magic = raf ? TTiffMagic::Standard : TTiffMagic::CameraRaw;
    std::optional<std::int64_t> tiff;
    const auto read = [&](const TByteView& b) {
        tiff = raf ? JpegExifTiff(b) : FileTiff(b);
        TPinshot reach;  // parsed here so that the pieces it needs get loaded
        if (!tiff) return;
        ParseExif(b, *tiff, reach, magic);
        ReadExifCaptureTime(b, *tiff, magic);
    };
    std::optional<TRangeSource> jpeg;
    if (raf) jpeg.emplace(source, *raf);
    TWindowedSource windows(raf ? static_cast<TByteSource&>(*jpeg) : source);
    if (!ReadBySeeking(windows, read) || !tiff) return std::nullopt;
    return TRawExif{windows.Release(), *tiff, magic};
}

// ---- previews --------------------------------------------------------------

struct TPreview {
    TRange Bytes;
    int LongSide = 0;
};

// Longer side of the JPEG in range, from its frame header; nullopt when it is
// no JPEG, or not a baseline, extended or progressive one.
std::optional<int> JpegLongSide(const TByteView& b, TRange range)
{
    int width = 0, height = 0;
    if (!ReadJpegFrameSize(b, range.Offset, range.Length, width, height)) return std::nullopt;
    const int side = std::max(width, height);
    return side > 0 ? std::optional<int>(side) : std::nullopt;
}

void AddJpegPreview(const TByteView& b, TRange range, std::vector<TPreview>& previews)
{
    if (range.Length < 4 || range.Length > MaxRawPreviewBytes || range.Offset < 0 ||
        !BytesFit(static_cast<std::uint64_t>(b.Length()), static_cast<std::uint64_t>(range.Offset),
                  static_cast<std::uint64_t>(range.Length)))
        return;
    if (const auto side = JpegLongSide(b, range)) previews.push_back({range, *side});
}

// The value of an entry with a count of 1 and an integer type.
std::optional<std::uint32_t> SingleValue(const TByteView& b, std::int64_t ifd, std::uint16_t tag, bool le)
{
    constexpr std::uint16_t TypeShort = 3, TypeLong = 4, TypeIfd = 13;
    std::int64_t entry = 0;
    if (!FindTag(b, ifd, entry, tag, le) || U32(b, entry + 4, le) != 1) return std::nullopt;
    const std::uint16_t type = U16(b, entry + 2, le);
    if (type == TypeShort) return U16(b, entry + 8, le);
    if (type == TypeLong || type == TypeIfd) return U32(b, entry + 8, le);
    return std::nullopt;
}

// The JPEGs a directory names: its JPEGInterchangeFormat, an RW2 JpgFromRaw,
// and its image when that is a single JPEG strip.
void AddIfdPreviews(const TByteView& b, std::int64_t tiff, std::int64_t ifd, bool le, std::vector<TPreview>& previews)
{
    std::int64_t entry = 0;
    if (FindTag(b, ifd, entry, TagJpgFromRaw, le)) {
        const std::int64_t at = EntryDataOffset(b, entry, tiff, le);
        if (at >= 0) AddJpegPreview(b, {at, U32(b, entry + 4, le)}, previews);
    }
    const auto jpegOffset = SingleValue(b, ifd, TagJpegInterchangeFormat, le);
    const auto jpegLength = SingleValue(b, ifd, TagJpegInterchangeFormatLength, le);
    if (jpegOffset && jpegLength) AddJpegPreview(b, {tiff + *jpegOffset, *jpegLength}, previews);

    const auto compression = SingleValue(b, ifd, TagCompression, le);
    if (compression != CompressionOldJpeg && compression != CompressionJpeg) return;
    const auto stripOffset = SingleValue(b, ifd, TagStripOffsets, le);
    const auto stripLength = SingleValue(b, ifd, TagStripByteCounts, le);
    if (stripOffset && stripLength) AddJpegPreview(b, {tiff + *stripOffset, *stripLength}, previews);
}

// The directories a directory points to: its sub-IFDs, then the next one.
std::vector<std::int64_t> LinkedIfds(const TByteView& b, std::int64_t tiff, std::int64_t ifd, bool le)
{
    std::vector<std::int64_t> linked;
    std::int64_t entry = 0;
    if (FindTag(b, ifd, entry, TagSubIfds, le)) {
        const std::uint32_t count = U32(b, entry + 4, le);
        if (count <= static_cast<std::uint32_t>(MaxRawIfds)) {
            const std::int64_t values = count == 1 ? entry + 8 : tiff + U32(b, entry + 8, le);
            for (std::uint32_t i = 0; i < count; ++i)
                if (const std::uint32_t offset = U32(b, values + 4 * i, le)) linked.push_back(tiff + offset);
        }
    }
    const std::int64_t nextField = ifd + 2 + 12 * static_cast<std::int64_t>(U16(b, ifd, le));
    if (const std::uint32_t next = U32(b, nextField, le)) linked.push_back(tiff + next);
    return linked;
}

// Previews of the directory chain from IFD0 and of the sub-IFDs, at most
// MaxRawIfds directories, each once.
void CollectTiffPreviews(const TByteView& b, std::int64_t tiff, TTiffMagic magic, std::vector<TPreview>& previews)
{
    bool le = false;
    std::int64_t ifd0 = 0;
    if (!ReadTiffHeader(b, tiff, magic, le, ifd0)) return;
    std::vector<std::int64_t> ifds{ifd0};
    for (std::size_t i = 0; i < ifds.size() && i < static_cast<std::size_t>(MaxRawIfds); ++i) {
        AddIfdPreviews(b, tiff, ifds[i], le, previews);
        for (const std::int64_t linked : LinkedIfds(b, tiff, ifds[i], le))
            if (std::find(ifds.begin(), ifds.end(), linked) == ifds.end()) ifds.push_back(linked);
    }
}

// A RAF's JPEG itself and the previews of its EXIF block.
void CollectJpegPreviews(const TByteView& b, std::vector<TPreview>& previews)
{
    AddJpegPreview(b, {0, b.Length()}, previews);
    WalkJpegSegments(b, [&](const TJpegSegment& segment) {
        if (segment.Exif) CollectTiffPreviews(b, segment.Position + 10, TTiffMagic::Standard, previews);
        return !segment.Exif;
    });
}

// Whether a suits a thumbnail of minSize better than b: the smaller of two
// that reach minSize, else the larger.
bool BetterPreview(const TPreview& a, const TPreview& b, int minSize)
{
    const bool aReaches = a.LongSide >= minSize, bReaches = b.LongSide >= minSize;
    if (aReaches != bReaches) return aReaches;
    return aReaches ? a.LongSide < b.LongSide : a.LongSide > b.LongSide;
}

}  // namespace


bool ReadCameraRawExif(TByteSource& source, TPinshot& photo)
{
    const auto exif = FindRawExif(source);
    if (!exif) return false;
    photo.Orientation = 1;  // as an EXIF block without the tag says
    return ParseExif(exif->Bytes.View(), exif->Tiff, photo, exif->Magic);
}

TMetadataBlocks ReadCameraRawBlocks(const std::u16string& fileName, const TBlockRequest&)
{
    TMetadataBlocks blocks;
    plat::TReadFile file;
    if (!file.Open(fileName)) return blocks;
    TFileByteSource source(file);
    auto exif = FindRawExif(source);
    if (!exif) return blocks;
    const std::size_t bytes = blocks.AddBytes(std::move(exif->Bytes));
    blocks.Blocks.push_back({TBlockKind::Exif, bytes, exif->Tiff, 0, exif->Magic});
    return blocks;
}

bool ReadCameraRawExif(const std::u16string& fileName, TPinshot& photo)
{
    plat::TReadFile file;
    if (!file.Open(fileName)) return false;
    TFileByteSource source(file);
    return ReadCameraRawExif(source, photo);
}

bool LoadCameraRawPreview(TByteSource& source, int minSize, std::vector<std::uint8_t>& jpeg)
{
    jpeg.clear();
    std::vector<TPreview> previews;
    const auto raf = RafJpegRange(source);
    bool complete = false;
    if (raf) {
        TRangeSource jpegSource(source, *raf);
        complete = ReadBySeeking(jpegSource, [&](const TByteView& b) {
            previews.clear();
            CollectJpegPreviews(b, previews);
        });
    } else {
        complete = ReadBySeeking(source, [&](const TByteView& b) {
            previews.clear();
            CollectTiffPreviews(b, 0, TTiffMagic::CameraRaw, previews);
        });
    }
    if (!complete || previews.empty()) return false;

    const TPreview* best = &previews.front();
    for (const TPreview& preview : previews)
        if (BetterPreview(preview, *best, minSize)) best = &preview;
    const std::int64_t base = raf ? raf->Offset : 0;
    jpeg.resize(static_cast<std::size_t>(best->Bytes.Length));
    if (source.ReadAt(static_cast<std::uint64_t>(base + best->Bytes.Offset), jpeg.data(), jpeg.size()) != jpeg.size()) {
        jpeg.clear();
        return false;
    }
    return true;
}

bool LoadCameraRawPreview(const std::u16string& fileName, int minSize, std::vector<std::uint8_t>& jpeg)
{
    jpeg.clear();
    plat::TReadFile file;
    if (!file.Open(fileName)) return false;
    TFileByteSource source(file);
    return LoadCameraRawPreview(source, minSize, jpeg);
}
