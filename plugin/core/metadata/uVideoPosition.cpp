#include "metadata/uVideoPosition.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "metadata/uBoxWalk.h"
#include "metadata/uCaptureTimes.h"
#include "metadata/uVideoTelemetry.h"
#include "uDecimal.h"

namespace {

constexpr std::string_view LocationKeyName = "com.apple.quicktime.location.ISO6709";
constexpr std::string_view CreationDateKeyName = "com.apple.quicktime.creationdate";

// The 1-based indices of the keys of a "meta" box that are read; -1 for none.
struct TKeyIndices {
    std::int64_t Location = -1;
    std::int64_t CreationDate = -1;
};

// Box types are printable ASCII; QuickTime item names may begin with the copyright sign.
bool IsBoxName(const std::uint8_t* name)
{
    for (int i = 0; i < 4; ++i)
        if ((name[i] < 0x20 || name[i] > 0x7E) && name[i] != 0xA9) return false;
    return true;
}

// The search over one call's "moov" boxes; a valid "loci" is kept aside
// until all of them have been searched for a text. The capture time is
// gathered on the way: the creation date key's, else the "mvhd" one's.
class TVideoSearch {
public:
    explicit TVideoSearch(TPinshot& photo) : Photo(photo) {}

    std::vector<std::uint8_t> Moov;  // the "moov" box being searched, header included
    bool LociAvailable = false;
    double LociLatitude = 0, LociLongitude = 0, LociAltitude = 0;
    TCaptureTime KeyTime;   // com.apple.quicktime.creationdate (with its offset)
    TCaptureTime MvhdTime;  // "mvhd" creation time (UTC)

    bool TextFound = false;  // the position of an ISO 6709 text is in Photo
    // Searches the boxes in [first, last) of Moov; the first text found wins.
    void Scan(std::size_t first, std::size_t last, int depth, const TKeyIndices& keys);

private:
    TPinshot& Photo;

    std::size_t MetaChildrenStart(const TBoxHeader& meta) const;
    bool FindKeys(const TBoxHeader& meta, TKeyIndices& keys) const;
    bool IsLocationItem(const TBoxHeader& box, std::int64_t locationKey) const;
    bool IsKeyItem(const TBoxHeader& box, std::int64_t key) const;
    std::optional<std::string_view> ItemText(const TBoxHeader& item, std::size_t maxLength) const;
    bool ReadLocationText(const TBoxHeader& item);
    void ReadCreationDate(const TBoxHeader& item);
    void ReadMvhd(const TBoxHeader& mvhd);
    bool ParseIso(std::string_view s);
    bool ParseLoci(std::size_t first, std::size_t last, double& latitude, double& longitude, double& altitude) const;
    double Fixed16_16(std::size_t offset) const;
};

void TVideoSearch::Scan(std::size_t first, std::size_t last, int depth, const TKeyIndices& keys)
{
    if (depth > MaxScanDepth) return;
    TBoxHeader box;
    for (std::size_t at = first; BoxAt(Moov, at, last, box); at = box.BoxEnd) {
        if (box.Is("moov") || box.Is("udta") || box.Is("ilst")) {
            Scan(box.DataStart, box.BoxEnd, depth + 1, keys);
        } else if (box.Is("meta")) {
            // A malformed "meta" ends the search of its siblings.
            if (box.PayloadSize() < 4) return;
            TKeyIndices metaKeys;
            if (!FindKeys(box, metaKeys)) return;
            Scan(MetaChildrenStart(box), box.BoxEnd, depth + 1, metaKeys);
        } else if (box.Is("loci")) {
            if (!LociAvailable)
                LociAvailable = ParseLoci(box.DataStart, box.BoxEnd, LociLatitude, LociLongitude, LociAltitude);
        } else if (box.Is("mvhd")) {
            ReadMvhd(box);
        } else if (IsKeyItem(box, keys.CreationDate)) {
            ReadCreationDate(box);
        } else if (!TextFound && IsLocationItem(box, keys.Location)) {
            TextFound = ReadLocationText(box);
        }
    }
}

// Where the children of a "meta" box begin. The full-box form carries a
// version/flags word first; QuickTime writers (phones) leave it out, so the
// payload then starts with a child box header such as "hdlr".
std::size_t TVideoSearch::MetaChildrenStart(const TBoxHeader& meta) const
{
    const std::size_t first = meta.DataStart;
    TBoxHeader child;
    const bool plainBox = meta.PayloadSize() >= 8 && BigEndian32(&Moov[first]) >= 8 &&
                          IsBoxName(&Moov[first + 4]) && BoxAt(Moov, first, meta.BoxEnd, child);
    return plainBox ? first : first + 4;
}

// The 1-based indices of the location and creation date keys among the
// "keys" children of meta (the last match wins). False when a key list is too long.
bool TVideoSearch::FindKeys(const TBoxHeader& meta, TKeyIndices& keys) const
{
    TBoxHeader child;
    for (std::size_t at = MetaChildrenStart(meta); BoxAt(Moov, at, meta.BoxEnd, child); at = child.BoxEnd) {
        if (!child.Is("keys") || child.PayloadSize() < 8) continue;
        const std::uint32_t count = BigEndian32(&Moov[child.DataStart + 4]);
        if (count > MaxKeysEntries) return false;
        TBoxHeader entry;  // laid out as a box: size, namespace, key name
        std::size_t pos = child.DataStart + 8;
        for (std::uint32_t n = 1; n <= count && BoxAt(Moov, pos, child.BoxEnd, entry); ++n, pos = entry.BoxEnd) {
            const std::string_view name(reinterpret_cast<const char*>(&Moov[entry.DataStart]), entry.PayloadSize());
            if (name == LocationKeyName) keys.Location = n;
            if (name == CreationDateKeyName) keys.CreationDate = n;
        }
    }
    return true;
}

bool TVideoSearch::IsLocationItem(const TBoxHeader& box, std::int64_t locationKey) const
{
    return std::memcmp(box.Name, "\xA9xyz", 4) == 0 || IsKeyItem(box, locationKey);
}

// An "ilst" item is named by the index of its key.
bool TVideoSearch::IsKeyItem(const TBoxHeader& box, std::int64_t key) const
{
    return key >= 1 && BigEndian32(reinterpret_cast<const std::uint8_t*>(box.Name)) == key;
}

// The text is the value of a "data" child (after type and locale) or, in a
// user-data item, what follows the 16-bit length and language code; nullopt
// when empty or longer than maxLength.
std::optional<std::string_view> TVideoSearch::ItemText(const TBoxHeader& item, std::size_t maxLength) const
{
    std::size_t v = item.DataStart + 4;
    TBoxHeader data;
    if (BoxAt(Moov, item.DataStart, item.BoxEnd, data) && data.Is("data") && data.PayloadSize() >= 8)
        v = data.DataStart + 8;
    if (v >= item.BoxEnd || item.BoxEnd - v > maxLength) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(&Moov[v]), item.BoxEnd - v);
}

bool TVideoSearch::ReadLocationText(const TBoxHeader& item)
{
    const auto text = ItemText(item, MaxIso6709Text);
    return text && ParseIso(*text);
}

// "2019-04-12T19:24:49+0200"; the first that reads is kept.
void TVideoSearch::ReadCreationDate(const TBoxHeader& item)
{
    if (KeyTime.Valid) return;
    if (const auto text = ItemText(item, MaxCreationDateText)) KeyTime = ParseIso8601(*text);
}

// A full box: version, flags, then the creation time in 32 bits (version 0)
// or 64 bits (version 1). The first that reads is kept.
void TVideoSearch::ReadMvhd(const TBoxHeader& mvhd)
{
    if (MvhdTime.Valid || mvhd.PayloadSize() < 4) return;
    std::size_t at = mvhd.DataStart + 4;
    std::uint64_t seconds = 0;
    if (ReadN(Moov, at, mvhd.BoxEnd, seconds, Moov[mvhd.DataStart] == 1 ? 8 : 4)) MvhdTime = TimeFromMvhd(seconds);
}

// Reads latitude and longitude of an ISO 6709 text such as
// "+48.1372+011.5756+520.000/"; the altitude part is not read.
bool TVideoSearch::ParseIso(std::string_view s)
{
    const std::size_t p = s.find_first_of("+-");
    if (p == std::string_view::npos) return false;
    const std::size_t q = s.find_first_of("+-", p + 1);
    if (q == std::string_view::npos) return false;
    std::size_t end = q + 1;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.')) ++end;
    const auto latitude = ParseDotDecimal(s.substr(p, q - p), Iso6709Decimal);
    const auto longitude = ParseDotDecimal(s.substr(q, end - q), Iso6709Decimal);
    if (!latitude || !longitude) return false;
    if (std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) return false;
    Photo.Latitude = *latitude;
    Photo.Longitude = *longitude;
    return true;
}

// The payload of a "loci" full box: version 0, flags, language, a
// NUL-terminated place name, role, then 16.16 longitude, latitude, altitude.
// The outputs are written even when the range check fails.
bool TVideoSearch::ParseLoci(std::size_t first, std::size_t last, double& latitude, double& longitude,
                             double& altitude) const
{
    if (Moov.size() < last || first > last || last - first < 20 || Moov[first] != 0) return false;
    std::size_t p = first + 6;
    while (p < last && Moov[p] != 0) ++p;
    if (last - p < 14) return false;
    longitude = Fixed16_16(p + 2);
    latitude = Fixed16_16(p + 6);
    altitude = Fixed16_16(p + 10);
    return std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180;
}

double TVideoSearch::Fixed16_16(std::size_t offset) const
{
    return static_cast<std::int32_t>(BigEndian32(&Moov[offset])) / 65536.0;
}

}  // namespace

bool ReadVideoPosition(TByteSource& source, TPinshot& photo)
{
    TVideoSearch search(photo);
    bool found = false;
    WalkTopLevelBoxes(source, TMinimumBoxSize::Eight, [&](const TTopLevelBox& box) {
        if (!box.Is("moov") || box.Size > MaxMoovBox) return true;
        search.Moov.resize(static_cast<std::size_t>(box.Size));
        if (source.ReadAt(box.Start, search.Moov.data(), search.Moov.size()) != search.Moov.size()) return true;
        search.Scan(0, search.Moov.size(), 0, TKeyIndices{});
        found = search.TextFound;
        return !found;
    });
    photo.CaptureTime = search.KeyTime.Valid ? search.KeyTime : search.MvhdTime;
    if (!found && search.LociAvailable) {
        photo.Latitude = search.LociLatitude;
        photo.Longitude = search.LociLongitude;
        photo.Altitude = search.LociAltitude;
        found = true;
    }
    return found;
}

bool ReadVideoPosition(const std::u16string& fileName, TPinshot& photo)
{
    plat::TReadFile file;
    if (!file.Open(fileName)) return false;
    TFileByteSource source(file);
    return ReadVideoPosition(source, photo);
}

TMetadataBlocks ReadVideoBlocks(TByteSource& source)
{
    TMetadataBlocks blocks;
    TPinshot found;  // Altitude stays 0 unless a "loci" box gives one
    if (ReadVideoPosition(source, found)) blocks.Position = TContainerPosition{found.Latitude, found.Longitude, found.Altitude};
    blocks.Time = found.CaptureTime;
    const auto samples = FindTelemetrySamples(source);
    blocks.HasTelemetryPath = samples && !samples->empty();
    if (blocks.Position || !blocks.HasTelemetryPath) return blocks;
    const std::vector<TTelemetryFix> fixes = ReadTelemetryFixes(source, *samples);
    blocks.HasTelemetryPath = !fixes.empty();  // a stream without GPS (indoors, GPS off) is not read again
    if (const auto first = FirstGoodFix(fixes)) {
        const TTelemetryFix& fix = fixes[*first];
        blocks.Position = TContainerPosition{fix.Latitude, fix.Longitude, fix.HasAltitude ? fix.Altitude : 0, msTelemetry};
        if (!blocks.Time.Valid) blocks.Time = fix.Time;
    }
    return blocks;
}

TMetadataBlocks ReadVideoBlocks(const std::u16string& fileName, const TBlockRequest&)
{
    plat::TReadFile file;
    if (!file.Open(fileName)) return {};
    TFileByteSource source(file);
    return ReadVideoBlocks(source);
}
