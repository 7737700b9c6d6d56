// Marker thumbnails: made from a JPEG's EXIF thumbnail or its decoded image
// with near-black bands trimmed away, or by the system shell for other media
// (the workers that make them: uThumbnailWorkers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/uPinshotTypes.h"
#include "thumbnails/uImageDecode.h"

// A sample at most this on the 16-bit scale (24 on the 8-bit scale) is near-black.
inline constexpr std::uint16_t BLACKTHRESHOLD = 0x1818;


// The upright thumbnail of a media file whose longer side is maxSize (shell
// thumbnails: within that square), or an empty image. The EXIF thumbnail of a
// JPEG, WebP or PNG is used when useExifThumbnail is set and it is at least
// maxSize; a camera RAW file then gives the best of its JPEG previews, else
// the shell thumbnail. orientation is the photo's EXIF orientation (1 to 8,
// others count as 1). Empty when the thread's cancel flag is set meanwhile
// (uCancel.h): a stopped worker keeps no partly decoded image. exifThumbnail,
// when known, is read by one ranged read (LoadEmbeddedThumbImage).
TDecodedImage CreateThumb(const std::u16string& fileName, int maxSize, bool useExifThumbnail, int orientation,
                          const TThumbnailLocation& exifThumbnail = {});
// The trimmed, area-averaged and upright thumbnail of a decoded image (the
// JPEG path of CreateThumb after loading); empty for an empty image.
TDecodedImage ThumbnailFromImage(const TDecodedImage& image, int maxSize, int orientation);
// The EXIF thumbnail of a JPEG, WebP or PNG file, decoded at the DCT scale
// that still covers minSize, when its longer side is at least minSize;
// otherwise false and image is empty. A recorded location is read alone and
// checked (a JPEG of the recorded size there), and one whose size is too
// small is not read; when the check fails the file is walked as without one.
bool LoadEmbeddedThumbImage(const std::u16string& fileName, int minSize, TDecodedImage& image,
                            const TThumbnailLocation& recorded = {});

// Content rectangle of an image; Right and Bottom are exclusive.
struct TContentRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
// The image without near-black bands along its edges: rows first over the full
// width, then columns over the remaining rows. A band left thinner than
// max(8, a tenth of the image) is not trimmed in that direction.
TContentRect DetectImageContent(const TDecodedImage& image);
// At least 98 percent of row y between left and right (exclusive) is near-black.
bool BlackRow(const TDecodedImage& image, int y, int left, int right);
// At least 98 percent of column x between top and bottom (exclusive) is near-black.
bool BlackColumn(const TDecodedImage& image, int x, int top, int bottom);
// Red, green and blue each at most BLACKTHRESHOLD on the 16-bit scale; alpha ignored.
bool IsNearBlack(std::uint32_t pixel);

// The content rectangle r of image scaled to width x height by area
// averaging: every source pixel adds to each target pixel it overlaps in
// proportion to the overlap (a box filter, enlarging as well as reducing).
TDecodedImage AreaAverage(const TDecodedImage& image, const TContentRect& r, int width, int height);
// The stored pixels turned the way an EXIF orientation says they are shown:
// 2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 turned a
// quarter clockwise, 7 transversed, 8 turned a quarter anticlockwise.
TDecodedImage OrientImage(const TDecodedImage& image, int orientation);
