// GeoJSON: "LineString" and "MultiLineString" geometries as lines, "Point"
// geometries as waypoints named by their feature's "name" property; bare
// geometries, Features and FeatureCollections alike. The points' times come
// from the feature's "coordTimes" property, as common exporters write it: an
// array of ISO 8601 texts per line. Read as a stream of events, so memory
// grows with the points kept, not with the document.
#include <nlohmann/json.hpp>

#include "model/uIsoTime.h"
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
    // Features: the lines of their geometry, held until the feature ends
    // ("properties" may come last), and their "coordTimes".
    std::vector<std::vector<TGeoPoint>> FeatureLines;
    std::vector<std::vector<std::int64_t>> FeatureTimes;
    // Arrays inside "coordinates".
    bool Coordinates = false;
    int Numbers = 0;
    double First = 0, Second = 0;
    std::vector<TGeoPoint> Positions;
    // Arrays inside a "coordTimes" property: the times of one line, or (nested) of several.
    bool CoordTimes = false;
    std::vector<std::int64_t> Times;
    std::vector<std::vector<std::int64_t>> TimeLines;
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
        if (!frames_.empty() && frames_.back().CoordTimes) return CoordTime(value);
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
        if (array.CoordTimes) return EndCoordTimes(std::move(array));
        if (!array.Coordinates) return true;
        if (array.Numbers >= 2) return AddPosition({array.Second, array.First});
        if (!array.Positions.empty()) Geometry().Lines.push_back(std::move(array.Positions));
        return true;
    }

    bool end_object() override
    {
        TJsonFrame object = std::move(frames_.back());
        frames_.pop_back();
        const bool isLine = object.Type == "LineString" || object.Type == "MultiLineString";
        if (isLine && !frames_.empty() && frames_.back().IsObject && frames_.back().Key == "geometry") {
            auto& held = frames_.back().FeatureLines;
            held.insert(held.end(), std::make_move_iterator(object.Lines.begin()),
                        std::make_move_iterator(object.Lines.end()));
        } else if (isLine && !AddLines(object.Lines, {})) {
            return false;
        }
        if (!AddLines(object.FeatureLines, object.FeatureTimes)) return false;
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
            frame.CoordTimes = !isObject && (parent.IsObject ? parent.Key == "coordTimes" && parent.ParentKey == "properties"
                                                             : parent.CoordTimes);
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

    // A text inside "coordTimes": the next point's time.
    bool CoordTime(const string_t& value)
    {
        if (++times_ > MaxTrackPoints) return OverLimit();
        frames_.back().Times.push_back(ParseTrackTime(value));
        return true;
    }

    // Lines with the times of the same index (none where times has no line of that index).
    bool AddLines(const std::vector<std::vector<TGeoPoint>>& lines, const std::vector<std::vector<std::int64_t>>& times)
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            builder_.StartLine();
            for (std::size_t k = 0; k < lines[i].size(); ++k) {
                const std::int64_t time = i < times.size() && k < times[i].size() ? times[i][k] : NoTrackTime;
                if (!builder_.AddPoint(lines[i][k].Latitude, lines[i][k].Longitude, time)) return OverLimit();
            }
        }
        return true;
    }

    // A finished "coordTimes" array: one line's times for the enclosing array,
    // or, the outermost, the feature's times (the frame under "properties").
    bool EndCoordTimes(TJsonFrame array)
    {
        TJsonFrame& parent = frames_.back();
        if (!parent.IsObject) {
            parent.TimeLines.push_back(std::move(array.Times));
            return true;
        }
        if (frames_.size() < 2) return true;
        auto& featureTimes = frames_[frames_.size() - 2].FeatureTimes;
        if (array.TimeLines.empty())
            featureTimes.push_back(std::move(array.Times));
        else
            featureTimes = std::move(array.TimeLines);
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
    std::size_t times_ = 0;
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
