// Camera files: position and orientation of TIFF-structured RAW files, their
// own magic numbers and RAF, and the choice of their JPEG previews.
#include <gtest/gtest.h>

#include <optional>

#include "Fixtures.h"
#include "ImageFixtures.h"
#include "metadata/uCameraRaw.h"
#include "TestSupport.h"

namespace {

// Bytes 2 and 3 of a TIFF header are its magic number, right after the byte order mark: 'R', 'O'
// on a little-endian file gives "IIRO". The array is taken by value, so the caller's file stays as
// it was.
TBytes WithMagic(TBytes tiff, std::uint8_t first, std::uint8_t second)
{
    tiff[2] = first;
    tiff[3] = second;
    return tiff;
}

TBytes Truncated(TBytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// A JPEG whose APP1 EXIF block is tiff, followed by the image of jpeg.
TBytes JpegWithExif(const TBytes& tiff, const TBytes& jpeg)
{
    TBytes out = TJpegBuilder().Exif(tiff).Build();
    // Leaves out the first two bytes of jpeg, its start-of-image marker, since the builder's
    // output already begins with one.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Gives nullopt when there is no preview, so that the tables can state this as an expected value;
// a refusal must also leave the output empty.
std::optional<TBytes> Preview(const TBytes& file, int minSize)
{
    TMemoryByteSource source(file);
    TBytes jpeg;
    if (!LoadCameraRawPreview(source, minSize, jpeg)) {
        EXPECT_TRUE(jpeg.empty());
        return std::nullopt;
    }
    return jpeg;
}

// The start of a lossless JPEG, as camera files store their raw image.
const TBytes LosslessRaw = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 0x0C, 0x0B, 0xB8, 0x0F, 0xA0, 0x01, 0x01, 0x11, 0x00};

}  // namespace

TEST(CameraRaw, PositionAndOrientation)
{
    const TBytes little = TTiffBuilder(true).Orientation(6).Gps(-33.5, 151.25).Build();
    const TBytes big = TTiffBuilder(false).Orientation(6).Gps(-33.5, 151.25).Build();
    // Tag 34853 is the pointer to the GPS IFD, here a single LONG whose value lies far beyond the
    // end of the file.
    const TBytes gpsPastEnd = TTiffBuilder().Orientation(6).Raw(TIfd::Ifd0, 34853, 4, 1, 0x7FFFFFF0).Build();
    TBytes rafLengthPastEnd = RafFile(JpegWithExif(little, EncodeJpeg(8, 8, SolidPixels(8, 8, 0xFF808080))));
    // Byte 88 is the top byte of the big-endian JPEG length in the RAF header, so the length
    // becomes at least 0x10000000, or 256 MiB.
    rafLengthPastEnd[88] = 0x10;
    struct Case {
        const char* name;
        TBytes file;
        bool position;
        int orientation;
    };
    // The orientation tells how far the reader came. The preset 5 survives where no TIFF structure
    // was accepted, 1 replaces it where the structure has no orientation tag, and 6 without a
    // position means that IFD0 was read but the GPS IFD was not usable.
    const Case cases[] = {
        {"TIFF little-endian", little, true, 6},
        {"TIFF big-endian", big, true, 6},
        {"ORF IIRO", WithMagic(little, 'R', 'O'), true, 6},
        {"ORF IIRS", WithMagic(little, 'R', 'S'), true, 6},
        {"ORF MMOR", WithMagic(big, 'O', 'R'), true, 6},
        {"RW2 IIU", WithMagic(little, 0x55, 0), true, 6},
        {"unknown magic number", WithMagic(little, 43, 0), false, 5},
        {"RAF: the EXIF block of its JPEG", RafFile(JpegWithExif(little, EncodeJpeg(8, 8, SolidPixels(8, 8, 0)))),
         true, 6},
        {"RAF whose JPEG runs past the end", rafLengthPastEnd, false, 5},
        {"truncated inside the GPS IFD", Truncated(little, 60), false, 6},
        {"GPS IFD past the end", gpsPastEnd, false, 6},
        {"no GPS IFD", TTiffBuilder().Orientation(8).Build(), false, 8},
        {"no orientation tag", TTiffBuilder().Gps(-33.5, 151.25).Build(), true, 1},
        {"empty file", {}, false, 5},
    };
    for (const auto& c : cases) {
        TMemoryByteSource source(c.file);
        TPinshot photo;
        photo.Orientation = 5;  // kept where no TIFF structure is found
        EXPECT_EQ(ReadCameraRawExif(source, photo), c.position) << c.name;
        EXPECT_EQ(photo.Orientation, c.orientation) << c.name;
        if (!c.position) continue;
        EXPECT_NEAR(photo.Latitude, -33.5, 1e-9) << c.name;
        EXPECT_NEAR(photo.Longitude, 151.25, 1e-9) << c.name;
    }
}

TEST(CameraRaw, PreviewIsTheSmallestJpegThatCoversTheThumbnail)
{
    const TBytes thumb160 = EncodeJpeg(160, 120, SolidPixels(160, 120, 0xFFFF0000));
    const TBytes preview640 = EncodeJpeg(640, 480, SolidPixels(640, 480, 0xFF00FF00), 80, true);
    const TBytes placeholder = Bytes("<Dummy thumbnail image data>");
    const TBytes full = CameraRawFile({thumb160, LosslessRaw, {preview640}});
    TBytes looping = full;  // IFD1's next-IFD field points back to IFD0
    // The header's bytes 4 to 7 hold the little-endian offset of IFD0; its low three bytes are
    // enough for a file under 16 MiB.
    const std::size_t ifd0 = looping[4] + 256u * looping[5] + 65536u * looping[6];
    // Relies on CameraRawFile placing IFD1 directly before IFD0 with two entries: 2 bytes of
    // count, 2 * 12 of entries and 4 of next-IFD offset make 30. That last field therefore starts
    // at ifd1 + 26.
    const std::size_t ifd1 = ifd0 - (2 + 2 * 12 + 4);
    std::copy(looping.begin() + 4, looping.begin() + 8, looping.begin() + static_cast<std::ptrdiff_t>(ifd1 + 26));
    const TBytes raf = RafFile(JpegWithExif(TTiffBuilder().Thumbnail(thumb160).Build(),
                                            EncodeJpeg(320, 240, SolidPixels(320, 240, 0xFF0000FF))));
    struct Case {
        const char* name;
        TBytes file;
        int minSize;
        std::optional<TBytes> expected;
    };
    // A minimum of 161 is one more than the thumbnail's width of 160, so the choice moves on to
    // the 640 preview. With 100 both sub-IFD images are large enough and the smaller wins although
    // it is listed second. The RAF's own JPEG is expected as everything from byte 148, where
    // RafFile puts it, to the end.
    const Case cases[] = {
        {"IFD1 thumbnail covers 64", full, 64, thumb160},
        {"sub-IFD preview covers 161", full, 161, preview640},
        {"none covers 2000: the largest, never the lossless image", full, 2000, preview640},
        {"a directory loop ends", looping, 161, preview640},
        {"two sub-IFDs after a placeholder", CameraRawFile({placeholder, {}, {preview640, thumb160}}), 100, thumb160},
        {"a placeholder is no preview", CameraRawFile({placeholder, {}, {}}), 64, std::nullopt},
        {"only the lossless image", CameraRawFile({{}, LosslessRaw, {}}), 64, std::nullopt},
        {"RAF: its JPEG's IFD1 thumbnail", raf, 64, thumb160},
        {"RAF: its JPEG", raf, 200, TBytes(raf.begin() + 148, raf.end())},
        {"not a camera file", Bytes("plain text, not a TIFF"), 64, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Preview(c.file, c.minSize), c.expected) << c.name;
}
