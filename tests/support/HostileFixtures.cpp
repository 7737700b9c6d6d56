#include "HostileFixtures.h"

#include <algorithm>
#include <cstdio>

#include "BoxFixtures.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "PhotoFixtures.h"
#include "photos/uManifest.h"
#include "TestSupport.h"
#include "uStrings.h"

namespace {

// ---- JPEG entropy coding --------------------------------------------------

// Huffman-coded bits, most significant first, with 0xFF bytes stuffed.
class TBitWriter {
public:
    void Put(std::uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i) Bit((value >> i) & 1);
    }
    // Pads the last byte with one bits, as a scan ends.
    TBytes Finish()
    {
        while (count_) Bit(1);
        return std::move(out_);
    }

private:
    void Bit(std::uint32_t bit)
    {
        acc_ = static_cast<std::uint8_t>(acc_ << 1 | bit);
        if (++count_ < 8) return;
        out_.push_back(acc_);
        if (acc_ == 0xFF) out_.push_back(0);
        acc_ = 0;
        count_ = 0;
    }

    TBytes out_;
    std::uint8_t acc_ = 0;
    int count_ = 0;
};

TBytes Segment(std::uint8_t marker, const TBytes& payload)
{
    return Cat({{0xFF, marker}, Be(payload.size() + 2, 2), payload});
}

// One Huffman table: class (0 DC, 1 AC), the code counts by length, the symbols.
TBytes Dht(std::uint8_t tableClass, const TBytes& counts, const TBytes& symbols)
{
    TBytes bits(16, 0);
    std::copy(counts.begin(), counts.end(), bits.begin());
    return Segment(0xC4, Cat({{static_cast<std::uint8_t>(tableClass << 4)}, bits, symbols}));
}

TBytes GrayFrame(std::uint8_t sofMarker, int width, int height)
{
    return Cat({Segment(0xDB, Cat({{0}, TBytes(64, 1)})),  // quantiser 1 everywhere
                Segment(sofMarker, Cat({{8}, Be(height, 2), Be(width, 2), {1, 1, 0x11, 0}}))});
}

TBytes ScanHeader(int first, int last, int ah, int al)
{
    return Segment(0xDA, {1, 1, 0x00, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last),
                          static_cast<std::uint8_t>(ah << 4 | al)});
}

// Progressive AC table: the end-of-band runs EOB0..EOB14 (symbol r << 4), each
// coded as r in four bits.
TBytes EobRunTable()
{
    TBytes symbols;
    for (int r = 0; r <= 14; ++r) symbols.push_back(static_cast<std::uint8_t>(r << 4));
    return Dht(1, {0, 0, 0, 15}, symbols);
}

// An AC scan's data that ends the band of every one of blocks: runs of up to
// 32767 blocks, each the symbol EOBr and r bits on top of 2^r.
TBytes EndOfBandRuns(std::int64_t blocks)
{
    TBitWriter bits;
    while (blocks > 0) {
        const std::int64_t run = std::min<std::int64_t>(blocks, 32767);
        int r = 0;
        while ((std::int64_t{2} << r) <= run) ++r;
        bits.Put(static_cast<std::uint32_t>(r), 4);
        bits.Put(static_cast<std::uint32_t>(run - (std::int64_t{1} << r)), r);
        blocks -= run;
    }
    return bits.Finish();
}

// Scan data coding every block's DC difference as 0 (one bit each) and, when
// withEob, an end of block after it (one bit more).
TBytes FlatBlocks(std::int64_t blocks, bool withEob)
{
    TBitWriter bits;
    for (std::int64_t i = 0; i < blocks; ++i) bits.Put(0, withEob ? 2 : 1);
    return bits.Finish();
}

TBytes GpsExifSegment(double latitude, double longitude)
{
    TTiffBuilder tiff;
    tiff.Gps(latitude, longitude);
    return TJpegBuilder().Exif(tiff.Build()).Build();  // SOI and APP1
}

void Append(TBytes& to, const TBytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// ---- the folder -------------------------------------------------------------

// Everything lies around one place, so the map fits the photos and the track together.
constexpr double Latitude = 48.10;
constexpr double Longitude = 11.55;

constexpr int ZigzagPoints = 80'000;
constexpr double ZigzagStep = 1e-6;        // degrees: spans 0.08 degrees east and +-0.08 north
constexpr int ManyScanSide = 7072;         // 50 megapixels
constexpr int ManyScans = 497;             // under the reader's 500
constexpr int HugeThumbnailWidth = 14000;  // 188 megapixels, 752 MB decoded
constexpr int HugeThumbnailHeight = 13440;
constexpr int BrobBoxes = 9990;  // with the other boxes under the walk's 10,000
constexpr std::size_t BrobUnpackedBytes = 1048576;
constexpr int UncEntries = 9000;  // under the opening check's 10,000

}  // namespace

std::string ZigzagKml(std::size_t points, double latitude, double longitude, double step)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Placemark><name>Zigzag</name>"
                       "<LineString><coordinates>\n";
    text.reserve(text.size() + points * 21 + 64);
    char point[64];
    for (std::size_t i = 0; i < points; ++i) {
        const double swing = (i % 2 ? 1.0 : -1.0) * static_cast<double>(i) * step;
        const int n = std::snprintf(point, sizeof point, "%.6f,%.6f\n", longitude + static_cast<double>(i) * step,
                                    latitude + swing);
        text.append(point, static_cast<std::size_t>(n));
    }
    return text + "</coordinates></LineString></Placemark></kml>\n";
}

TBytes ManyScanJpeg(int width, int height, int scans, double latitude, double longitude)
{
    const std::int64_t blocks = std::int64_t{width / 8} * (height / 8);
    TBytes file = GpsExifSegment(latitude, longitude);
    Append(file, GrayFrame(0xC2, width, height));
    Append(file, Dht(0, {1}, {0}));  // DC difference 0: the code "0"
    Append(file, EobRunTable());
    Append(file, ScanHeader(0, 0, 0, 0));
    Append(file, FlatBlocks(blocks, false));
    // Each coefficient in turn: a first scan of its high bits, then one
    // refinement scan per lower bit.
    const TBytes runs = EndOfBandRuns(blocks);
    int left = scans - 1;
    for (int k = 1; k <= 63 && left > 0; ++k) {
        for (int bit = 7; bit >= 0 && left > 0; --bit, --left) {
            Append(file, bit == 7 ? ScanHeader(k, k, 0, 7) : ScanHeader(k, k, bit + 1, bit));
            Append(file, runs);
        }
    }
    Append(file, {0xFF, 0xD9});
    return file;
}

TBytes FlatGrayJpeg(int width, int height)
{
    TBytes file{0xFF, 0xD8};
    Append(file, GrayFrame(0xC0, width, height));
    Append(file, Dht(0, {1}, {0}));     // DC difference 0: "0"
    Append(file, Dht(1, {1}, {0x00}));  // end of block: "0"
    Append(file, ScanHeader(0, 63, 0, 0));
    Append(file, FlatBlocks(std::int64_t{width / 8} * (height / 8), true));
    Append(file, {0xFF, 0xD9});
    return file;
}

TBytes JpegWithThumbnailOutsideExif(const TBytes& target, double latitude, double longitude)
{
    const TBytes image = EncodeJpeg(64, 48, SolidPixels(64, 48, 0xFF6080A0));
    const auto build = [&](std::uint32_t thumbnailOffset) {
        TTiffBuilder tiff;
        tiff.Gps(latitude, longitude)
            .Long(TIfd::Ifd1, 513, thumbnailOffset)
            .Long(TIfd::Ifd1, 514, static_cast<std::uint32_t>(target.size()));
        TBytes file = TJpegBuilder().Exif(tiff.Build()).Build();
        file.insert(file.end(), image.begin() + 2, image.end());  // the main image after the EXIF segment
        return file;
    };
    constexpr std::uint32_t TiffStart = 12;  // SOI, APP1 marker and length, "Exif\0\0"
    TBytes file = build(0);
    file = build(static_cast<std::uint32_t>(file.size()) - TiffStart);
    Append(file, target);
    return file;
}

TBytes ManyBrobJxl(int brobBoxes, std::size_t unpackedBytes, double latitude, double longitude)
{
    const TBytes brob = Box("brob", Cat({Str("Exif"), BrotliCompress(TBytes(unpackedBytes, 0))}));
    TBytes file = Cat({JxlSignature(), Ftyp("jxl ")});
    file.reserve(file.size() + brob.size() * static_cast<std::size_t>(brobBoxes) + 256);
    for (int i = 0; i < brobBoxes; ++i) Append(file, brob);
    TTiffBuilder tiff;
    tiff.Gps(latitude, longitude);
    Append(file, Box("Exif", ExifPayload(0, tiff.Build())));
    return file;
}

std::string UncManifest(int uncEntries, const std::vector<std::u16string>& localFiles)
{
    static const char* const Nets[] = {"192.0.2.", "198.51.100.", "203.0.113."};
    std::string text = Utf16ToUtf8(ManifestHeaderLine(false)) + "\r\n";
    for (int i = 0; i < uncEntries; ++i)
        text += "\\\\" + std::string(Nets[i % 3]) + std::to_string(1 + i / 3 % 254) + "\\share\\IMG_" +
                std::to_string(i) + ".jpg\r\n";
    for (const std::u16string& file : localFiles) text += Utf16ToUtf8(file) + "\r\n";
    return text;
}

const std::vector<THostileFile> HostileFiles = {
    {u"zigzag.kml", "Douglas-Peucker thinning quadratic in the points, at every zoom"},
    {u"many-scans.jpg", "a decode that walks 50 megapixels for each of its 497 scans"},
    {u"thumbnail-outside-exif.jpg", "an EXIF thumbnail of 14,000 x 13,440 pixels decoded whole"},
    {u"many-brob.jxl", "9,990 Brotli boxes unpacking 1 MiB each"},
};

bool WriteHostileFile(const std::u16string& folder, const std::u16string& name)
{
    const std::u16string path = folder + name;
    if (name == u"zigzag.kml")
        return WriteFileText(path, ZigzagKml(ZigzagPoints, Latitude, Longitude - 0.04, ZigzagStep));
    if (name == u"many-scans.jpg")
        return WriteFileBytes(path, ManyScanJpeg(ManyScanSide, ManyScanSide, ManyScans, Latitude + 0.02, Longitude));
    if (name == u"thumbnail-outside-exif.jpg")
        return WriteFileBytes(path, JpegWithThumbnailOutsideExif(FlatGrayJpeg(HugeThumbnailWidth, HugeThumbnailHeight),
                                                                 Latitude - 0.02, Longitude + 0.01));
    if (name == u"many-brob.jxl")
        return WriteFileBytes(path, ManyBrobJxl(BrobBoxes, BrobUnpackedBytes, Latitude, Longitude + 0.02));
    if (name == HostilePlainPhotoName) {
        WritePhotoFiles(folder, {{HostilePlainPhotoName, Latitude + 0.01, Longitude - 0.01}});
        return plat::FileExists(path);
    }
    if (name == HostileManifestName)
        return WriteFileText(path, UncManifest(UncEntries, {folder + HostilePlainPhotoName}));
    return false;
}

bool WriteHostileFolder(const std::u16string& folder)
{
    for (const THostileFile& file : HostileFiles)
        if (!WriteHostileFile(folder, file.Name)) return false;
    return WriteHostileFile(folder, HostilePlainPhotoName) && WriteHostileFile(folder, HostileManifestName);
}
