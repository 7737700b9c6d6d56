// KML, with or without namespaces: "LineString" coordinates and "gx:Track"
// coords as lines (a Track's n-th "when" the time of its n-th coord), "Point"
// placemarks as waypoints named by their placemark.
#include <vector>

#include "model/uIsoTime.h"
#include "tracks/uTrackXml.h"
#include "uReaderLimits.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The next run of non-blank characters from at on; empty at the end.
std::string_view NextWord(std::string_view text, std::size_t& at)
{
    while (at < text.size() && IsBlank(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    return text.substr(start, at - start);
}

// One "longitude,latitude[,altitude]" tuple.
bool ParseTuple(std::string_view tuple, double& latitude, double& longitude)
{
    const auto comma = tuple.find(',');
    if (comma == std::string_view::npos) return false;
    const auto second = tuple.find(',', comma + 1);
    longitude = NumberText(tuple.substr(0, comma));
    latitude = NumberText(tuple.substr(comma + 1, second == std::string_view::npos ? second : second - comma - 1));
    return true;
}

enum class TGeometry { None, LineString, Point };

class TKmlHandler : public TXmlHandler {
public:
    explicit TKmlHandler(TTrack& track, TTrackBuilder& builder) : track_(track), builder_(builder) {}

    bool OnStart(std::string_view name, const char** /*attributes*/) override
    {
        if (name == "Placemark") {
            placemarkDepth_ = Depth;
            placemarkName_.clear();
            firstWaypoint_ = track_.Waypoints.size();
        } else if (name == "LineString" || name == "Point") {
            geometry_ = name == "Point" ? TGeometry::Point : TGeometry::LineString;
        } else if (name == "Track") {
            builder_.StartLine();
            trackDepth_ = Depth;
            whens_.clear();
            coords_ = 0;
        } else if (name == "coordinates" || name == "coord" ||
                   (name == "when" && trackDepth_ > 0 && Depth == trackDepth_ + 1) ||
                   (name == "name" && placemarkDepth_ > 0 && Depth == placemarkDepth_ + 1)) {
            Text.clear();
            CollectText = true;
        }
        return true;
    }

    bool OnEnd(std::string_view name) override
    {
        if (!CollectText) {
            if (name == "LineString" || name == "Point") geometry_ = TGeometry::None;
            if (name == "Placemark" && Depth == placemarkDepth_) NamePlacemarkWaypoints();
            if (name == "Track") trackDepth_ = 0;
            return true;
        }
        CollectText = false;
        if (name == "name") placemarkName_ = WaypointName(Text);
        if (name == "when") return AddWhen();
        if (name == "coord") return AddCoord();
        if (name == "coordinates" && geometry_ == TGeometry::LineString) return AddLine();
        if (name == "coordinates" && geometry_ == TGeometry::Point) return AddPoint();
        return true;
    }

private:
    bool AddLine()
    {
        builder_.StartLine();
        std::size_t at = 0;
        double latitude = 0, longitude = 0;
        for (std::string_view tuple = NextWord(Text, at); !tuple.empty(); tuple = NextWord(Text, at))
            if (ParseTuple(tuple, latitude, longitude) && !builder_.AddPoint(latitude, longitude)) return false;
        return true;
    }

    bool AddPoint()
    {
        std::size_t at = 0;
        double latitude = 0, longitude = 0;
        if (!ParseTuple(NextWord(Text, at), latitude, longitude)) return true;
        return builder_.AddWaypoint(latitude, longitude, {});
    }

    bool AddWhen()
    {
        if (whens_.size() >= MaxTrackPoints) return false;
        whens_.push_back(ParseTrackTime(Text));
        return true;
    }

    // "longitude latitude altitude" of a gx:Track.
    bool AddCoord()
    {
        std::size_t at = 0;
        const double longitude = NumberText(NextWord(Text, at));
        const double latitude = NumberText(NextWord(Text, at));
        const std::int64_t time = coords_ < whens_.size() ? whens_[coords_] : NoTrackTime;
        ++coords_;
        return builder_.AddPoint(latitude, longitude, time);
    }

    // The name may come before or after the geometry.
    void NamePlacemarkWaypoints()
    {
        for (std::size_t i = firstWaypoint_; i < track_.Waypoints.size(); ++i) track_.Waypoints[i].Name = placemarkName_;
        placemarkDepth_ = 0;
    }

    TTrack& track_;
    TTrackBuilder& builder_;
    TGeometry geometry_ = TGeometry::None;  // the open geometry element
    int placemarkDepth_ = 0;                // depth of the open Placemark, 0 outside one
    std::u16string placemarkName_;
    std::size_t firstWaypoint_ = 0;
    int trackDepth_ = 0;               // depth of the open gx:Track, 0 outside one
    std::vector<std::int64_t> whens_;  // of the open gx:Track, in order
    std::size_t coords_ = 0;           // coords of the open gx:Track so far
};

}  // namespace

TTrackStatus ParseKml(std::string_view text, TTrack& track)
{
    TTrackBuilder builder(track);
    TKmlHandler handler(track, builder);
    return builder.Finish(WalkXml(text, handler));
}
