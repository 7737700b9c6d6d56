#include "thumbnails/uThumbnails.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "metadata/uCameraRaw.h"
#include "metadata/uExif.h"
#include "metadata/uWebpPng.h"
#include "model/uMediaKinds.h"
#include "model/uSeams.h"
#include "uCancel.h"
#include "uPlatform.h"
#include "uReaderLimits.h"
#include "uTextFiles.h"

// ---- making one thumbnail ----------------------------------------------------


namespace {

std::uint16_t Sample16(std::uint32_t pixel, int shift)
{
    return static_cast<std::uint16_t>(((pixel >> shift) & 0xFF) * 257);
}

std::uint32_t PixelAt(const TDecodedImage& image, int x, int y)
{
    return image.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                        static_cast<std::size_t>(x)];
}

bool MostlyBlack(std::int64_t blackCount, std::int64_t n) { return n >= 1 && blackCount * 100 >= n * 98; }

// The longer side becomes maxSize, rounded to nearest with ties to even; each side at least 1.
void ThumbSize(int cw, int ch, int maxSize, int& width, int& height)
{
    const double longer = std::max(cw, ch);
    width = std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(std::int64_t{cw} * maxSize) / longer)));
    height = std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(std::int64_t{ch} * maxSize) / longer)));
}

// For one axis of an area-averaging scale from sourceLength to targetLength:
// per target index its first source index and the shares of the source
// indexes it overlaps (they add up to 1).
struct TBoxWeights {
    std::vector<int> First;
    std::vector<std::size_t> Start;  // per target index, into Shares; one more at the end
    std::vector<float> Shares;
};

TBoxWeights BoxWeights(int sourceLength, int targetLength)
{
    // Source pixel s spans [s * m, (s + 1) * m) and target pixel t spans
    // [t * n, (t + 1) * n), both in units of 1/m source pixels: exact integers.
    const std::int64_t n = sourceLength, m = targetLength;
    TBoxWeights w;
    for (std::int64_t t = 0; t < m; ++t) {
        const std::int64_t begin = t * n, end = (t + 1) * n;
        w.First.push_back(static_cast<int>(begin / m));
        w.Start.push_back(w.Shares.size());
        for (std::int64_t s = begin / m; s * m < end; ++s) {
            const std::int64_t overlap = std::min((s + 1) * m, end) - std::max(s * m, begin);
            w.Shares.push_back(static_cast<float>(overlap) / static_cast<float>(n));
        }
    }
    w.Start.push_back(w.Shares.size());
    return w;
}

std::uint32_t Channel(float value)
{
    return static_cast<std::uint32_t>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
}

}  // namespace

bool IsNearBlack(std::uint32_t pixel)
{
    return Sample16(pixel, 16) <= BLACKTHRESHOLD && Sample16(pixel, 8) <= BLACKTHRESHOLD &&
           Sample16(pixel, 0) <= BLACKTHRESHOLD;
}

bool BlackRow(const TDecodedImage& image, int y, int left, int right)
{
    std::int64_t black = 0;
    for (int x = left; x < right; ++x) black += IsNearBlack(PixelAt(image, x, y));
    return MostlyBlack(black, right - left);
}

bool BlackColumn(const TDecodedImage& image, int x, int top, int bottom)
{
    std::int64_t black = 0;
    for (int y = top; y < bottom; ++y) black += IsNearBlack(PixelAt(image, x, y));
    return MostlyBlack(black, bottom - top);
}

TContentRect DetectImageContent(const TDecodedImage& image)
{
    TContentRect r{0, 0, image.Width, image.Height};
    while (r.Top < r.Bottom && BlackRow(image, r.Top, r.Left, r.Right)) ++r.Top;
    while (r.Bottom > r.Top && BlackRow(image, r.Bottom - 1, r.Left, r.Right)) --r.Bottom;
    if (r.Bottom - r.Top < std::max(8, image.Height / 10)) {
        r.Top = 0;
        r.Bottom = image.Height;
    }
    while (r.Left < r.Right && BlackColumn(image, r.Left, r.Top, r.Bottom)) ++r.Left;
    while (r.Right > r.Left && BlackColumn(image, r.Right - 1, r.Top, r.Bottom)) --r.Right;
    if (r.Right - r.Left < std::max(8, image.Width / 10)) {
        r.Left = 0;
        r.Right = image.Width;
    }
    return r;
}

TDecodedImage AreaAverage(const TDecodedImage& image, const TContentRect& r, int width, int height)
{
    const TBoxWeights cols = BoxWeights(r.Right - r.Left, width);
    const TBoxWeights rows = BoxWeights(r.Bottom - r.Top, height);
    TDecodedImage out{width, height, {}};
    out.Pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<float> sums(static_cast<std::size_t>(width) * 3);
    for (int ty = 0; ty < height; ++ty) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::size_t k = rows.Start[ty]; k < rows.Start[ty + 1]; ++k) {
            const int sy = r.Top + rows.First[ty] + static_cast<int>(k - rows.Start[ty]);
            const float rowShare = rows.Shares[k];
            for (int tx = 0; tx < width; ++tx) {
                float* sum = &sums[static_cast<std::size_t>(tx) * 3];
                int sx = r.Left + cols.First[tx];
                for (std::size_t j = cols.Start[tx]; j < cols.Start[tx + 1]; ++j, ++sx) {
                    const std::uint32_t pixel = PixelAt(image, sx, sy);
                    const float share = rowShare * cols.Shares[j];
                    sum[0] += share * static_cast<float>((pixel >> 16) & 0xFF);
                    sum[1] += share * static_cast<float>((pixel >> 8) & 0xFF);
                    sum[2] += share * static_cast<float>(pixel & 0xFF);
                }
            }
        }
        for (int tx = 0; tx < width; ++tx) {
            const float* sum = &sums[static_cast<std::size_t>(tx) * 3];
            out.Pixels.push_back(0xFF000000u | Channel(sum[0]) << 16 | Channel(sum[1]) << 8 | Channel(sum[2]));
        }
    }
    return out;
}

TDecodedImage OrientImage(const TDecodedImage& image, int orientation)
{
    if (orientation < 2 || orientation > 8) return image;
    const int w = image.Width, h = image.Height;
    const bool swapsSides = orientation >= 5;
    TDecodedImage out{swapsSides ? h : w, swapsSides ? w : h, {}};
    out.Pixels.reserve(image.Pixels.size());
    for (int dy = 0; dy < out.Height; ++dy)
        for (int dx = 0; dx < out.Width; ++dx) {
            int sx = dx, sy = dy;  // the stored pixel shown at (dx, dy)
            switch (orientation) {
            case 2: sx = w - 1 - dx; break;
            case 3: sx = w - 1 - dx; sy = h - 1 - dy; break;
            case 4: sy = h - 1 - dy; break;
            case 5: sx = dy; sy = dx; break;
            case 6: sx = dy; sy = h - 1 - dx; break;
            case 7: sx = w - 1 - dy; sy = h - 1 - dx; break;
            case 8: sx = w - 1 - dy; sy = dx; break;
            }
            out.Pixels.push_back(PixelAt(image, sx, sy));
        }
    return out;
}

// Trimming is decided on the stored pixels and the size on the trimmed
// content; turning the small result upright last keeps both as they were.
TDecodedImage ThumbnailFromImage(const TDecodedImage& image, int maxSize, int orientation)
{
    if (image.Width <= 0 || image.Height <= 0 || maxSize <= 0 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height))
        return {};
    const TContentRect content = DetectImageContent(image);
    int w = 0, h = 0;
    ThumbSize(content.Right - content.Left, content.Bottom - content.Top, maxSize, w, h);
    return OrientImage(AreaAverage(image, content, w, h), orientation);
}

namespace {

// The recorded EXIF thumbnail by one ranged read: false unless the bytes there
// are still a JPEG of the recorded size.
bool ReadRecordedExifThumbnail(const std::u16string& fileName, const TThumbnailLocation& at, TByteArray& bytes)
{
    if (at.Offset < 0 || at.Length < 4 || at.Length > MaxEmbeddedThumbnail) return false;
    plat::TReadFile file;
    if (!file.Open(fileName)) return false;
    bytes.resize(static_cast<std::size_t>(at.Length));
    if (file.ReadAt(static_cast<std::uint64_t>(at.Offset), bytes.data(), bytes.size()) != bytes.size()) return false;
    int width = 0, height = 0;
    return ReadJpegFrameSize(TByteView(bytes), 0, at.Length, width, height) && width == at.Width &&
           height == at.Height;
}

}  // namespace

bool LoadEmbeddedThumbImage(const std::u16string& fileName, int minSize, TDecodedImage& image,
                            const TThumbnailLocation& recorded)
{
    image = TDecodedImage{};
    // A recorded thumbnail too small to use is not read at all.
    if (recorded.Length > 0 && std::max(recorded.Width, recorded.Height) < minSize) return false;
    TByteArray bytes;
    if (!(recorded.Length > 0 && ReadRecordedExifThumbnail(fileName, recorded, bytes)) &&
        !LoadExifThumbnail(fileName, bytes))
        return false;
    if (!DecodeJpegForSize(bytes, minSize, image)) return false;
    if (std::max(image.Width, image.Height) >= minSize) return true;
    image = TDecodedImage{};
    return false;
}

// A camera file's JPEG preview, decoded at the scale that still covers maxSize.
static bool LoadCameraRawPreviewImage(const std::u16string& fileName, int maxSize, TDecodedImage& image)
{
    TByteArray bytes;
    return LoadCameraRawPreview(fileName, maxSize, bytes) && DecodeJpegForSize(bytes, maxSize, image);
}

TDecodedImage CreateThumb(const std::u16string& fileName, int maxSize, bool useExifThumbnail, int orientation,
                          const TThumbnailLocation& exifThumbnail)
{
    const TMediaKind kind = MediaKindOf(fileName);
    if (useExifThumbnail && kind == TMediaKind::CameraRaw) {
        TDecodedImage preview;
        if (LoadCameraRawPreviewImage(fileName, maxSize, preview)) return ThumbnailFromImage(preview, maxSize, orientation);
    }
    if (kind != TMediaKind::Jpeg) {
        TDecodedImage image;
        const bool webpOrPng = kind == TMediaKind::Webp || kind == TMediaKind::Png;
        if (useExifThumbnail && webpOrPng && LoadEmbeddedThumbImage(fileName, maxSize, image, exifThumbnail))
            return ThumbnailFromImage(image, maxSize, orientation);
        TDecodedImage shell;
        if (!Seams().ShellThumbnail(fileName, maxSize, shell)) return {};
        return shell;
    }
    TDecodedImage image;
    // The EXIF thumbnail or the full image is decoded at the DCT scale that
    // still covers maxSize, and trimmed at that scale: a band edge may move by
    // one decoded pixel, which is at most one thumbnail pixel whenever the
    // scale reaches 2 x maxSize.
    if (!useExifThumbnail || !LoadEmbeddedThumbImage(fileName, maxSize, image, exifThumbnail)) {
        if (CancelRequested()) return {};
        DecodeJpegForSize(ReadFileBytesW(fileName), maxSize, image);  // leaves the image empty on failure
    }
    if (CancelRequested()) return {};
    return ThumbnailFromImage(image, maxSize, orientation);
}
