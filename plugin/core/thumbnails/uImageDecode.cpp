#include "thumbnails/uImageDecode.h"

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include <jpeglib.h>
#include <png.h>

#include "uCancel.h"

namespace {

std::uint32_t Bgra(unsigned r, unsigned g, unsigned b)
{
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

bool SizeAllowed(std::uint64_t width, std::uint64_t height, std::uint32_t maxSide)
{
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           width * height <= MaxDecodedPixels;
}

// ---- JPEG ----------------------------------------------------------------

// In place: one row of inverted CMYK samples (as Adobe writes them) to BGRA.
void CmykToBgra(std::uint32_t* row, int width)
{
    auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    for (int x = 0; x < width; ++x, bytes += 4) {
        const unsigned k = bytes[3];
        row[x] = Bgra(bytes[0] * k / 255, bytes[1] * k / 255, bytes[2] * k / 255);
    }
}

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->Jump, 1);
}

// Warnings (level -1) report corrupt data that libjpeg works around; a file
// that keeps producing them is broken or made to waste time.
void JpegCountWarnings(j_common_ptr cinfo, int level)
{
    if (level < 0 && ++cinfo->err->num_warnings > MaxJpegWarnings) JpegErrorExit(cinfo);
}

// Called by libjpeg per row group and, for a progressive JPEG, per scan row
// while it gathers the scans: a progressive JPEG may repeat scans without
// end, each one a pass over the whole image, and a worker being stopped must
// not finish the decode.
void JpegProgress(j_common_ptr cinfo)
{
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxJpegScans || CancelRequested())
        JpegErrorExit(cinfo);
}

// Bytes a decode of the header's image at its output size needs: the decoded
// pixels and, for a JPEG of several scans, the coefficients of every block,
// which libjpeg keeps until the last scan.
std::uint64_t JpegDecodeBytes(jpeg_decompress_struct& cinfo)
{
    std::uint64_t bytes = std::uint64_t{cinfo.output_width} * cinfo.output_height * 4;
    if (jpeg_has_multiple_scans(&cinfo))
        for (int i = 0; i < cinfo.num_components; ++i) {
            const jpeg_component_info& component = cinfo.comp_info[i];
            bytes += std::uint64_t{component.width_in_blocks} * component.height_in_blocks * sizeof(JBLOCK);
        }
    return bytes;
}

// The setjmp frames hold no object with a destructor; image lives in the caller.

// Reads the header and sets the output size: the DCT scale that still covers
// targetSize (full size when targetSize <= 0); need is what decoding it takes.
bool ReadJpegHeader(std::span<const std::uint8_t> bytes, int targetSize, jpeg_decompress_struct& cinfo,
                    TJpegError& err, jpeg_progress_mgr& progress, std::uint32_t maxSide, std::uint64_t& need)
{
    cinfo.err = jpeg_std_error(&err.Manager);
    err.Manager.error_exit = &JpegErrorExit;
    err.Manager.emit_message = &JpegCountWarnings;
    if (setjmp(err.Jump)) return false;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = MaxJpegWorkMemory;
    progress.progress_monitor = &JpegProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    // Checked before the decompressor allocates anything for the image.
    if (!SizeAllowed(cinfo.image_width, cinfo.image_height, maxSide)) return false;
    if (targetSize > 0) {
        cinfo.scale_num = 1;
        cinfo.scale_denom = static_cast<unsigned>(
            JpegScaleDenominator(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), targetSize));
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA: our pixel layout, alpha 255
    jpeg_calc_output_dimensions(&cinfo);
    need = JpegDecodeBytes(cinfo);
    return SizeAllowed(cinfo.output_width, cinfo.output_height, maxSide) && cinfo.output_components == 4;
}

bool ReadJpegPixels(jpeg_decompress_struct& cinfo, TJpegError& err, TDecodedImage& image)
{
    if (setjmp(err.Jump)) return false;
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    if (cinfo.output_components != 4) return false;
    image.Pixels.resize(static_cast<std::size_t>(width) * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint32_t* out = image.Pixels.data() + cinfo.output_scanline * static_cast<std::size_t>(width);
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
        if (cmyk) CmykToBgra(out, width);
    }
    jpeg_finish_decompress(&cinfo);
    image.Width = width;
    image.Height = static_cast<int>(cinfo.output_height);
    return true;
}

// Several workers each holding a large decode would exhaust a 32-bit host's
// address space: a decode above LargeDecodeBytes waits for its turn, and
// gives up when its worker is stopped meanwhile. The turn ends with the object.
class TLargeDecodeTurn {
public:
    bool Take(std::uint64_t bytes)
    {
        if (bytes <= LargeDecodeBytes) return true;
        lock_ = std::unique_lock<std::timed_mutex>(Gate(), std::defer_lock);
        while (!lock_.try_lock_for(std::chrono::milliseconds(50)))
            if (CancelRequested()) return false;
        return true;
    }

private:
    static std::timed_mutex& Gate()
    {
        static std::timed_mutex gate;
        return gate;
    }
    std::unique_lock<std::timed_mutex> lock_;
};

// ---- PNG -----------------------------------------------------------------

struct TPngSource {
    std::span<const std::uint8_t> Bytes;
    std::size_t Offset = 0;
};

void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* src = static_cast<TPngSource*>(png_get_io_ptr(png));
    if (length > src->Bytes.size() - src->Offset) png_error(png, "truncated");
    std::memcpy(data, src->Bytes.data() + src->Offset, length);
    src->Offset += length;
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

bool DecodePngInto(png_structp png, png_infop info, TPngSource& src, TDecodedImage& image,
                   std::vector<png_bytep>& rows, std::uint32_t maxSide)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, MaxImageSide, MaxImageSide);
    png_set_chunk_cache_max(png, 128);                // ancillary chunks kept
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);   // bytes of one ancillary chunk
    png_set_read_fn(png, &src, &PngRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!SizeAllowed(width, height, maxSide)) return false;
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);     // palette, low-bit gray and tRNS to 8-bit channels
    png_set_strip_16(png);   // high byte of 16-bit samples
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // BGRX when there is no alpha
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) return false;
    image.Pixels.resize(static_cast<std::size_t>(width) * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(image.Pixels.data() + static_cast<std::size_t>(y) * width);
    png_read_image(png, rows.data());
    for (auto& p : image.Pixels) p |= 0xFF000000u;  // stored colour, alpha ignored
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    return true;
}

}  // namespace

int JpegScaleDenominator(int width, int height, int targetSize)
{
    const int longer = std::max(width, height);
    for (int denominator : {8, 4, 2})
        if ((longer + denominator - 1) / denominator >= targetSize) return denominator;
    return 1;
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, TDecodedImage& image, std::uint32_t maxSide)
{
    return DecodeJpegForSize(bytes, 0, image, maxSide);
}

bool DecodeJpegForSize(std::span<const std::uint8_t> bytes, int targetSize, TDecodedImage& image,
                       std::uint32_t maxSide)
{
    image = TDecodedImage{};
    if (bytes.empty()) return false;
    jpeg_decompress_struct cinfo {};
    TJpegError err {};
    jpeg_progress_mgr progress {};
    TLargeDecodeTurn turn;  // held until libjpeg has freed its memory
    bool ok = false;
    try {
        std::uint64_t need = 0;
        ok = ReadJpegHeader(bytes, targetSize, cinfo, err, progress, maxSide, need) &&
             need <= static_cast<std::uint64_t>(MaxJpegWorkMemory) && turn.Take(need) &&
             ReadJpegPixels(cinfo, err, image);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) image = TDecodedImage{};
    return ok;
}

bool DecodePng(std::span<const std::uint8_t> bytes, TDecodedImage& image, std::uint32_t maxSide)
{
    image = TDecodedImage{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    TPngSource src{bytes, 0};
    std::vector<png_bytep> rows;
    bool ok = false;
    try {
        ok = info && DecodePngInto(png, info, src, image, rows, maxSide);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) image = TDecodedImage{};
    return ok;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, TDecodedImage& image, std::uint32_t maxSide)
{
    if (bytes.size() >= 2 && bytes[0] == 0x89 && bytes[1] == 0x50) return DecodePng(bytes, image, maxSide);
    return DecodeJpeg(bytes, image, maxSide);
}
