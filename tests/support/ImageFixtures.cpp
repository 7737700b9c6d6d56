/*
 * Encodes flat arrays of 0xAARRGGBB values, top row first, into complete JPEG or PNG byte vectors
 * without touching the disk. Both encoders repack one row at a time into the library's byte order
 * and hand it over before filling the next. JPEG output gathers in a buffer that libjpeg allocates
 * and is copied out at the end, while PNG output reaches its vector through a write callback. The
 * pixel array must hold at least width * height values, since nothing checks its size.
 */
#include "ImageFixtures.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

std::vector<std::uint8_t> EncodeJpeg(int width, int height, const std::vector<std::uint32_t>& pixels, int quality,
                                     bool progressive)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr err {};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // With out null and outSize 0, libjpeg allocates the buffer itself and may replace it as it
    // grows, so both values count only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and progression come
    // after, or the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    // jpeg_write_scanlines advances next_scanline, which both ends this loop and selects the
    // source row.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(cinfo.next_scanline) * width + x];
            // Each cast keeps the low 8 bits: 0xFF3070C0 gives 0x30, 0x70, 0xC0, and the alpha
            // byte is dropped.
            row[x * 3] = static_cast<JSAMPLE>(p >> 16);
            row[x * 3 + 1] = static_cast<JSAMPLE>(p >> 8);
            row[x * 3 + 2] = static_cast<JSAMPLE>(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The copy has to come before the free; jpeg_destroy_compress leaves this buffer to the
    // caller.
    std::vector<std::uint8_t> bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

// Called by libpng for each piece of output; the io pointer is the vector given to
// png_set_write_fn.
static void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

static void PngFlush(png_structp) {}

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels, bool withAlpha,
                                    int bitDepth)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &PngWrite, &PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = withAlpha ? 4 : 3;
    const int bytesPerSample = bitDepth / 8;
    // Two RGBA pixels at 16 bits need 2 * 4 * 2 = 16 bytes.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * channels * bytesPerSample);
    for (int y = 0; y < height; ++y) {
        std::size_t k = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            // Alpha comes last, so a channel count of 3 simply leaves it out.
            const std::uint8_t samples[4] = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)};
            // Doubling the byte multiplies by 257 (0x70 becomes 0x7070), so 255 maps to 65535 and
            // byte order does not matter.
            for (int c = 0; c < channels; ++c)
                for (int b = 0; b < bytesPerSample; ++b) row[k++] = samples[c];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint32_t> SolidPixels(int width, int height, std::uint32_t argb)
{
    return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, argb);
}
