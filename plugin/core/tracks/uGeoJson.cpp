// GeoJSON: "LineString" and "MultiLineString" geometries as lines, "Point"
// geometries as waypoints named by their feature's "name" property; bare
// geometries, Features and FeatureCollections alike. Read as a stream of
// events, so memory grows with the points kept, not with the document.
#include <nlohmann/json.hpp>

#include "tracks/uTrackFile.h"
#include "uReaderLimits.h"
#include "uStrings.h"

namespace {

using TJson = nlohmann::json;

// One open object or array.
struct TJsonFrame {
    bool IsObject = false;
    std::string Key;        // objects: the key of the value being read
    std::string ParentKey;  // the key this container is the value of
    // Objects: what a geometry collects until it ends ("type" may come last).
    std::string Type;
    std::vector<std::vector<TGeoPoint>> Lines;
    bool HasPoint = false;
    TGeoPoint Point;
    std::u16string Name;  // a feature's "name" property
    std::size_t FirstWaypoint = 0;
    // Arrays inside "coordinates".
    bool Coordinates = false;
    int Numbers = 0;
    double First = 0, Second = 0;
    std::vector<TGeoPoint> Positions;
};

class TGeoJsonReader : public nlohmann::json_sax<TJson> {
public:
    TGeoJsonReader(TTrack& track, TTrackBuilder& builder) : track_(track), builder_(builder) {}

    TTrackStatus Status = TTrackStatus::Ok;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t value) override { return Number(static_cast<double>(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Number(static_cast<double>(value)); }
    bool number_float(number_float_t value, const string_t&) override { return Number(value); }
    bool binary(binary_t&) override { return true; }

    bool string(string_t& value) override
    {
        if (frames_.empty() || !frames_.back().IsObject) return true;
        TJsonFrame& top = frames_.back();
        if (top.Key == "type") top.Type = value;
        if (top.Key == "name" && top.ParentKey == "properties" && frames_.size() >= 2)
            frames_[frames_.size() - 2].Name = WaypointName(value);
        return true;
    }

    bool key(string_t& value) override
    {
        frames_.back().Key = value;
        return true;
    }

    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }

    bool end_array() override
    {
        TJsonFrame array = std::move(frames_.back());
        frames_.pop_back();
        if (!array.Coordinates) return true;
        if (array.Numbers >= 2) return AddPosition({array.Second, array.First});
        if (!array.Positions.empty()) Geometry().Lines.push_back(std::move(array.Positions));
        return true;
    }

    bool end_object() override
    {
        TJsonFrame object = std::move(frames_.back());
        frames_.pop_back();
        if (object.Type == "LineString" || object.Type == "MultiLineString")
            for (const auto& line : object.Lines) {
                builder_.StartLine();
                for (const TGeoPoint& p : line)
                    if (!builder_.AddPoint(p.Latitude, p.Longitude)) return OverLimit();
            }
        if (object.Type == "Point" && object.HasPoint &&
            !builder_.AddWaypoint(object.Point.Latitude, object.Point.Longitude, {}))
            return OverLimit();
        if (!object.Name.empty())
            for (std::size_t i = object.FirstWaypoint; i < track_.Waypoints.size(); ++i)
                if (track_.Waypoints[i].Name.empty()) track_.Waypoints[i].Name = object.Name;
        if (!frames_.empty()) frames_.back().Key.clear();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        if (Status == TTrackStatus::Ok) Status = TTrackStatus::Broken;
        return false;
    }

private:
    bool Open(bool isObject)
    {
        if (frames_.size() >= static_cast<std::size_t>(MaxTrackNesting)) return OverLimit();
        TJsonFrame frame;
        frame.IsObject = isObject;
        frame.FirstWaypoint = track_.Waypoints.size();
        if (!frames_.empty()) {
            const TJsonFrame& parent = frames_.back();
            frame.ParentKey = parent.IsObject ? parent.Key : std::string();
            frame.Coordinates = !isObject && (parent.IsObject ? parent.Key == "coordinates" : parent.Coordinates);
        }
        frames_.push_back(std::move(frame));
        return true;
    }

    bool Number(double value)
    {
        if (frames_.empty()) return true;
        TJsonFrame& top = frames_.back();
        if (top.IsObject || !top.Coordinates) return true;
        if (top.Numbers == 0) top.First = value;
        if (top.Numbers == 1) top.Second = value;
        ++top.Numbers;
        return true;
    }

    // A finished [longitude, latitude, ...] array: a point of its line, or a
    // Point geometry's own position.
    bool AddPosition(const TGeoPoint& p)
    {
        if (++positions_ > MaxTrackPoints) return OverLimit();
        TJsonFrame& parent = frames_.back();
        if (parent.IsObject) {
            parent.Point = p;
            parent.HasPoint = true;
        } else {
            parent.Positions.push_back(p);
        }
        return true;
    }

    // The innermost object: the geometry whose coordinates are being read.
    TJsonFrame& Geometry()
    {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
            if (it->IsObject) return *it;
        return frames_.front();  // unreachable: coordinates are always a key's value
    }

    bool OverLimit()
    {
        Status = TTrackStatus::TooLarge;
        return false;
    }

    TTrack& track_;
    TTrackBuilder& builder_;
    std::vector<TJsonFrame> frames_;
    std::size_t positions_ = 0;
};

}  // namespace

TTrackStatus ParseGeoJson(std::string_view text, TTrack& track)
{
    TTrackBuilder builder(track);
    TGeoJsonReader reader(track, builder);
    const bool parsed = TJson::sax_parse(text.begin(), text.end(), &reader);
    if (reader.Status == TTrackStatus::Ok && !parsed) reader.Status = TTrackStatus::Broken;
    return builder.Finish(reader.Status);
}
