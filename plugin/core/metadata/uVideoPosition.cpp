#include "metadata/uVideoPosition.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "metadata/uBoxWalk.h"
#include "uDecimal.h"

namespace {

constexpr std::string_view LocationKeyName = "com.apple.quicktime.location.ISO6709";

// Box types are printable ASCII; QuickTime item names may begin with the copyright sign.
bool IsBoxName(const std::uint8_t* name)
{
    for (int i = 0; i < 4; ++i)
        if ((name[i] < 0x20 || name[i] > 0x7E) && name[i] != 0xA9) return false;
    return true;
}

// The search over one call's "moov" boxes; a valid "loci" is kept aside
// until all of them have been searched for a text.
class TVideoSearch {
public:
    explicit TVideoSearch(TPinshot& photo) : Photo(photo) {}

    std::vector<std::uint8_t> Moov;  // the "moov" box being searched, header included
    bool LociAvailable = false;
    double LociLatitude = 0, LociLongitude = 0, LociAltitude = 0;

    bool Scan(std::size_t first, std::size_t last, int depth, std::int64_t locationKey);

private:
    TPinshot& Photo;

    std::size_t MetaChildrenStart(const TBoxHeader& meta) const;
    bool FindLocationKey(const TBoxHeader& meta, std::int64_t& keyIndex) const;
    bool IsLocationItem(const TBoxHeader& box, std::int64_t locationKey) const;
    bool ReadLocationText(const TBoxHeader& item);
    bool ParseIso(std::string_view s);
    bool ParseLoci(std::size_t first, std::size_t last, double& latitude, double& longitude, double& altitude) const;
    double Fixed16_16(std::size_t offset) const;
};

bool TVideoSearch::Scan(std::size_t first, std::size_t last, int depth, std::int64_t locationKey)
{
    if (depth > MaxScanDepth) return false;
    TBoxHeader box;
    for (std::size_t at = first; BoxAt(Moov, at, last, box); at = box.BoxEnd) {
        if (box.Is("moov") || box.Is("udta") || box.Is("ilst")) {
            if (Scan(box.DataStart, box.BoxEnd, depth + 1, locationKey)) return true;
        } else if (box.Is("meta")) {
            // A malformed "meta" ends the search of its siblings.
            if (box.PayloadSize() < 4) return false;
            std::int64_t keyIndex = -1;
            if (!FindLocationKey(box, keyIndex)) return false;
            if (Scan(MetaChildrenStart(box), box.BoxEnd, depth + 1, keyIndex)) return true;
        } else if (box.Is("loci")) {
            if (!LociAvailable)
                LociAvailable = ParseLoci(box.DataStart, box.BoxEnd, LociLatitude, LociLongitude, LociAltitude);
        } else if (IsLocationItem(box, locationKey) && ReadLocationText(box)) {
            return true;
        }
    }
    return false;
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

// The 1-based index of the location key among the "keys" children of meta
// (the last match wins; -1 without one). False when a key list is too long.
bool TVideoSearch::FindLocationKey(const TBoxHeader& meta, std::int64_t& keyIndex) const
{
    TBoxHeader child;
    for (std::size_t at = MetaChildrenStart(meta); BoxAt(Moov, at, meta.BoxEnd, child); at = child.BoxEnd) {
        if (!child.Is("keys") || child.PayloadSize() < 8) continue;
        const std::uint32_t count = BigEndian32(&Moov[child.DataStart + 4]);
        if (count > MaxKeysEntries) return false;
        TBoxHeader entry;  // laid out as a box: size, namespace, key name
        std::size_t pos = child.DataStart + 8;
        for (std::uint32_t n = 1; n <= count && BoxAt(Moov, pos, child.BoxEnd, entry); ++n, pos = entry.BoxEnd) {
            if (entry.PayloadSize() == LocationKeyName.size() &&
                std::memcmp(&Moov[entry.DataStart], LocationKeyName.data(), LocationKeyName.size()) == 0)
                keyIndex = n;
        }
    }
    return true;
}

bool TVideoSearch::IsLocationItem(const TBoxHeader& box, std::int64_t locationKey) const
{
    if (std::memcmp(box.Name, "\xA9xyz", 4) == 0) return true;
    return locationKey >= 1 && BigEndian32(reinterpret_cast<const std::uint8_t*>(box.Name)) == locationKey;
}

// The text is the value of a "data" child (after type and locale) or, in a
// user-data item, what follows the 16-bit length and language code.
bool TVideoSearch::ReadLocationText(const TBoxHeader& item)
{
    std::size_t v = item.DataStart + 4;
    TBoxHeader data;
    if (BoxAt(Moov, item.DataStart, item.BoxEnd, data) && data.Is("data") && data.PayloadSize() >= 8)
        v = data.DataStart + 8;
    if (v >= item.BoxEnd || item.BoxEnd - v > MaxIso6709Text) return false;
    return ParseIso(std::string_view(reinterpret_cast<const char*>(&Moov[v]), item.BoxEnd - v));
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
        found = search.Scan(0, search.Moov.size(), 0, -1);
        return !found;
    });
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

TMetadataBlocks ReadVideoBlocks(const std::u16string& fileName, const TBlockRequest&)
{
    TMetadataBlocks blocks;
    TPinshot found;  // Altitude stays 0 unless a "loci" box gives one
    if (ReadVideoPosition(fileName, found)) blocks.Position = TContainerPosition{found.Latitude, found.Longitude, found.Altitude};
    return blocks;
}
