// GPX 1.0 and 1.1: track segments and routes as lines with their points'
// times, waypoints with their names; everything inside "extensions" is skipped.
#include "model/uIsoTime.h"
#include "tracks/uTrackXml.h"

namespace {

// Keeps no tree of the document: the depth of the open point or waypoint is enough to tell which
// element a "time" or "name" belongs to. A point goes to the builder at its start tag, a waypoint
// only at its end tag, once its name is known.
class TGpxHandler : public TXmlHandler {
public:
    explicit TGpxHandler(TTrackBuilder& builder) : builder_(builder) {}

    bool OnStart(std::string_view name, const char** attributes) override
    {
        // Counts the open elements from "extensions" inwards, and OnEnd takes one off per end tag.
        // With one child inside "extensions" it runs 1, 2, 1, 0, and only at 0 are names looked at
        // again.
        if (extensionsDepth_ > 0 || name == "extensions") {
            ++extensionsDepth_;
            return true;
        }
        // A "trkseg" straight after its "trk" opens no second line, since StartLine reuses an
        // empty one.
        if (name == "trk" || name == "trkseg" || name == "rte") {
            builder_.StartLine();
        } else if (name == "trkpt" || name == "rtept") {
            pointDepth_ = Depth;
            return builder_.AddPoint(NumberAttribute(attributes, "lat"), NumberAttribute(attributes, "lon"));
        } else if (name == "time" && pointDepth_ > 0 && Depth == pointDepth_ + 1) {
            Text.clear();
            CollectText = true;
        } else if (name == "wpt") {
            waypointDepth_ = Depth;
            latitude_ = NumberAttribute(attributes, "lat");
            longitude_ = NumberAttribute(attributes, "lon");
            // The previous waypoint's name was moved from, and one without a "name" must not get
            // what is left.
            waypointName_.clear();
        } else if (name == "name" && waypointDepth_ > 0 && Depth == waypointDepth_ + 1) {
            Text.clear();
            CollectText = true;
        }
        return true;
    }

    bool OnEnd(std::string_view name) override
    {
        if (extensionsDepth_ > 0) {
            --extensionsDepth_;
            return true;
        }
        if (CollectText && name == "time") {
            // The point was added at its start tag; if it was skipped for its position, this time
            // is dropped too.
            builder_.SetLastPointTime(ParseTrackTime(Text));
            CollectText = false;
        } else if (name == "trkpt" || name == "rtept") {
            pointDepth_ = 0;
        } else if (CollectText && name == "name") {
            waypointName_ = WaypointName(Text);
            CollectText = false;
        } else if (name == "wpt" && Depth == waypointDepth_) {
            waypointDepth_ = 0;
            return builder_.AddWaypoint(latitude_, longitude_, std::move(waypointName_));
        }
        return true;
    }

private:
    TTrackBuilder& builder_;
    int extensionsDepth_ = 0;
    int pointDepth_ = 0;     // depth of the open "trkpt" or "rtept", 0 outside one
    int waypointDepth_ = 0;  // depth of the open "wpt", 0 outside one
    double latitude_ = 0;
    double longitude_ = 0;
    std::u16string waypointName_;
};

}  // namespace

TTrackStatus ParseGpx(std::string_view text, TTrack& track)
{
    TTrackBuilder builder(track);
    TGpxHandler handler(builder);
    return builder.Finish(WalkXml(text, handler));
}
