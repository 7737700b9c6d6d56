// The hostile folder: small files, generated at test time, that each make a
// careless viewer freeze its window or exhaust its memory. Every builder is
// cheap (well under a second) although what the file asks a reader to do is
// not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

// A KML line that zig-zags across its own axis with growing amplitude: for
// every range [0, k] of its points the one farthest from the chord is k - 1,
// so Douglas-Peucker splits off one point per pass (quadratic work). Starts
// at (latitude, longitude); each point moves step degrees east and swings
// step * index degrees north or south.
std::string ZigzagKml(std::size_t points, double latitude, double longitude, double step);

// A grayscale progressive JPEG of width x height (multiples of 8) with a GPS
// position: one DC scan, then scans - 1 valid AC scans (first and refinement
// scans of single coefficients) that each code every block as an end-of-band
// run, so hundreds of scans cost a few bytes each on disk while the decoder
// walks every block for each.
TBytes ManyScanJpeg(int width, int height, int scans, double latitude, double longitude);

// A valid grayscale baseline JPEG of width x height (multiples of 8) whose
// every block is coded in two bits: 14,000 pixels square take about 766 KB.
TBytes FlatGrayJpeg(int width, int height);

// A small JPEG with a GPS position whose EXIF thumbnail entry (IFD1 offset and
// length) points past the end of its APP1 segment, at target appended after
// the main image.
TBytes JpegWithThumbnailOutsideExif(const TBytes& target, double latitude, double longitude);

// A JPEG XL container: signature, "ftyp", then brobBoxes "brob" boxes of type
// "Exif" whose Brotli streams each unpack to unpackedBytes of zeros (a few
// bytes on disk each), and last a plain "Exif" box with a GPS position.
TBytes ManyBrobJxl(int brobBoxes, std::size_t unpackedBytes, double latitude, double longitude);

// A ".pinshotlist" file list naming uncEntries files on shares of the
// documentation-only TEST-NET hosts (192.0.2.0/24, 198.51.100.0/24,
// 203.0.113.0/24), which no network answers, then the local files.
std::string UncManifest(int uncEntries, const std::vector<std::u16string>& localFiles);

// The hostile files as written by WriteHostileFolder.
struct THostileFile {
    const char16_t* Name;
    const char* Fault;  // what it makes an unguarded viewer do
};
extern const std::vector<THostileFile> HostileFiles;
inline constexpr char16_t HostileManifestName[] = u"unreachable.pinshotlist";
inline constexpr char16_t HostilePlainPhotoName[] = u"plain.jpg";

// Writes every hostile file, a plain geotagged photo, and the manifest
// (listing its UNC entries and then the plain photo) into folder (with a
// trailing separator). False when a file could not be written.
bool WriteHostileFolder(const std::u16string& folder);
// Writes the one hostile file (or the manifest, or the plain photo) of that
// name into folder; the manifest needs the plain photo beside it.
bool WriteHostileFile(const std::u16string& folder, const std::u16string& name);
