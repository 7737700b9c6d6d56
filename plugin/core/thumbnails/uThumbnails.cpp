#include "uThumbnails.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "uExif.h"
#include "uStrings.h"
#include "uTextFiles.h"
#include "uViewerState.h"

// ---- workers ---------------------------------------------------------------
//
// Restarts (thumbnail mode cycled, reload failed) begin again at photo 0 but
// skip every photo that already holds a thumbnail: the settings that shape a
// thumbnail never change during a viewer's life, so the old bitmap is as good
// as a new one, and no bitmap the window may be drawing is ever replaced.
// A worker thus writes a photo's thumbnail fields at most once, and the photo
// alone owns the bitmap from then on.

TThumbnailWorker::TThumbnailWorker(TViewerState& state) : FState(state)
{
    thread_.Start([this] { Execute(); }, ThumbnailStackSize);
}

TThumbnailWorker::~TThumbnailWorker()
{
    Terminate();
    WaitFor();
}

void TThumbnailWorker::Execute()
{
    TPinshotList& photos = *FState.Photos;
    for (;;) {
        const int i = FState.NextThumbnailIndex.fetch_add(1);
        if (i >= photos.Count() || terminated_) return;
        TPinshot& photo = photos.GetPhoto(i);
        if (photo.Thumbnail.load(std::memory_order_acquire)) continue;

        int width = 0, height = 0;
        plat::TBitmapHandle bitmap = 0;
        try {
            bitmap = CreateThumb(photo.FileName, FState.Options.ThumbnailSize, FState.Options.UseExifThumbnails,
                                 width, height);
        } catch (...) {
            continue;  // only this photo stays without a thumbnail
        }
        if (terminated_) {
            plat::DeleteBitmap(bitmap);
            return;
        }
        if (!bitmap) continue;
        photo.ThumbWidth = width;
        photo.ThumbHeight = height;
        photo.Thumbnail.store(bitmap, std::memory_order_release);
        // The photo owns the bitmap now; a lost message only delays a repaint.
        plat::PostWindowMessage(FState.Wnd, WM_THUMBNAIL_READY, static_cast<std::uintptr_t>(i), 0);
    }
}

void StartThumbnailWorkers(TViewerState& state)
{
    StopThumbnailWorkers(state);
    const int photoCount = state.Photos ? state.Photos->Count() : 0;
    if (state.Options.ShowThumbnails == PreviewOff || photoCount == 0) return;
    state.NextThumbnailIndex = 0;
    const int workers = std::min(state.Options.ThumbnailWorkers, photoCount);
    for (int k = 0; k < workers; ++k) state.ThumbnailThreads.push_back(std::make_unique<TThumbnailWorker>(state));
}

void StopThumbnailWorkers(TViewerState& state)
{
    for (auto& w : state.ThumbnailThreads) w->Terminate();
    for (auto& w : state.ThumbnailThreads) w->WaitFor();
    while (!state.ThumbnailThreads.empty()) state.ThumbnailThreads.pop_back();
}

// ---- making one thumbnail ----------------------------------------------------

static plat::TBitmapHandle NoShellThumbnail(const std::u16string&, int, int&, int&) { return 0; }
TShellThumbnailFunc ShellThumbnail = &NoShellThumbnail;

namespace {

bool IsJpegName(const std::u16string& fileName)
{
    return EndsWithAscii(fileName, u".jpg") || EndsWithAscii(fileName, u".jpeg");
}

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

std::vector<std::uint32_t> SampleNearest(const TDecodedImage& image, const TContentRect& r, int width, int height)
{
    const std::int64_t cw = r.Right - r.Left, ch = r.Bottom - r.Top;
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int sy = r.Top + static_cast<int>(std::min(ch - 1, y * ch / height));
        for (int x = 0; x < width; ++x) {
            const int sx = r.Left + static_cast<int>(std::min(cw - 1, x * cw / width));
            out.push_back(PixelAt(image, sx, sy) | 0xFF000000u);
        }
    }
    return out;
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

plat::TBitmapHandle ThumbnailFromImage(const TDecodedImage& image, int maxSize, int& width, int& height)
{
    width = 0;
    height = 0;
    if (image.Width <= 0 || image.Height <= 0 || maxSize <= 0 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height))
        return 0;
    const TContentRect content = DetectImageContent(image);
    int w = 0, h = 0;
    ThumbSize(content.Right - content.Left, content.Bottom - content.Top, maxSize, w, h);
    const plat::TBitmapHandle bitmap = plat::CreateBitmap32(w, h, SampleNearest(image, content, w, h).data());
    if (!bitmap) return 0;
    width = w;
    height = h;
    return bitmap;
}

bool LoadEmbeddedThumbImage(const std::u16string& fileName, int minSize, TDecodedImage& image)
{
    image = TDecodedImage{};
    TByteArray bytes;
    if (!LoadExifThumbnail(fileName, bytes) || !DecodeJpeg(bytes, image)) return false;
    if (std::max(image.Width, image.Height) >= minSize) return true;
    image = TDecodedImage{};
    return false;
}

plat::TBitmapHandle CreateThumb(const std::u16string& fileName, int maxSize, bool useExifThumbnail, int& width,
                                int& height)
{
    width = 0;
    height = 0;
    if (!IsJpegName(fileName)) {
        const plat::TBitmapHandle bitmap = ShellThumbnail(fileName, maxSize, width, height);
        if (!bitmap) width = height = 0;
        return bitmap;
    }
    TDecodedImage image;
    if (!useExifThumbnail || !LoadEmbeddedThumbImage(fileName, maxSize, image))
        DecodeJpeg(ReadFileBytesW(fileName), image);  // leaves the image empty on failure
    return ThumbnailFromImage(image, maxSize, width, height);
}
