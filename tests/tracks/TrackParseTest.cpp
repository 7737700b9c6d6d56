/*
 * Parses GPX, KML and GeoJSON texts held as constants and compares the lines, waypoints, figures
 * and status that come back. The texts pack the odd corners of each format into a few lines, and
 * tables of cases pair them with the outcome expected. Some serve more than one test: cut short
 * they become broken input, and written to a temporary folder one is loaded as a file. A change to
 * a text therefore has to be carried into the counts and coordinates of the tests that use it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "tracks/uTrackFile.h"
#include "uReaderLimits.h"

namespace {

// GPX 1.1 as a watch writes it: metadata, extensions inside points and at the
// top level (with point-like elements that must not count), two segments, a
// named waypoint.
constexpr char Gpx11[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="watch" xmlns="http://www.topografix.com/GPX/1/1"
     xmlns:gpxtpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v1">
  <metadata><name>Morning ride</name><time>2024-05-01T06:00:00Z</time></metadata>
  <wpt lat="48.1374" lon="11.5755"><ele>520</ele><name> Marienplatz </name></wpt>
  <trk><name>Ride</name><trkseg>
    <trkpt lat="48.1000" lon="11.5000"><ele>519.2</ele><time>2024-05-01T06:00:00Z</time>
      <extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>121</gpxtpx:hr></gpxtpx:TrackPointExtension></extensions>
    </trkpt>
    <trkpt lat="48.1010" lon="11.5010"/>
  </trkseg><trkseg>
    <trkpt lat="48.2000" lon="11.6000"/>
  </trkseg></trk>
  <extensions><trkpt lat="1" lon="1"/><wpt lat="2" lon="2"/></extensions>
</gpx>)";

// GPX 1.0: a route and a track, no namespace prefix on the points.
constexpr char Gpx10[] = R"(<?xml version="1.0"?>
<gpx version="1.0" creator="planner" xmlns="http://www.topografix.com/GPX/1/0">
  <rte><name>Route</name><rtept lat="52.52" lon="13.405"/><rtept lat="52.53" lon="13.41"/></rte>
  <trk><trkseg><trkpt lat="52.50" lon="13.40"/><trkpt lat="95" lon="13.40"/><trkpt lat="52.51" lon="13.41"/></trkseg></trk>
</gpx>)";

// KML writes longitude before latitude, so 2.2945,48.8584 must come back as latitude 48.8584.
// Points are split by spaces and line breaks alike, and the altitude may be absent. In the first
// placemark the name follows the point, so the waypoint can't be complete before the name has been
// read too. gx:coord separates its numbers by spaces instead of commas.
constexpr char KmlNamespaced[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">
<Document><name>Trip</name>
  <Placemark><Point><coordinates>2.2945,48.8584,0</coordinates></Point><name>Eiffel tower</name></Placemark>
  <Placemark><name>Walk</name><LineString><tessellate>1</tessellate>
    <coordinates>
      2.2945,48.8584,0 2.3000,48.8600,0
      2.3100,48.8650
    </coordinates></LineString></Placemark>
  <Placemark><gx:Track><when>2024-01-01T10:00:00Z</when>
    <gx:coord>2.35 48.85 35</gx:coord><gx:coord>2.36 48.86 36</gx:coord></gx:Track></Placemark>
</Document></kml>)";

// The point's placemark has no name, and "Line" from the placemark before it must not be carried
// over: the waypoint is expected with an empty name.
constexpr char KmlPlain[] = R"(<kml><Placemark><name>Line</name><LineString><coordinates>10,50 11,51</coordinates>
</LineString></Placemark><Placemark><Point><coordinates>10.5,50.5</coordinates></Point></Placemark></kml>)";

// The second feature gives its coordinates before their type and has null properties; its
// MultiLineString counts as two lines, of 2 and 1 points. The polygon adds neither a line nor a
// waypoint, and the name nested in "note" must not replace "Marienplatz".
constexpr char GeoJsonCollection[] = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "properties": {"name": "Ride"},
   "geometry": {"type": "LineString", "coordinates": [[11.5, 48.1], [11.51, 48.11, 520.5], [11.52, 48.12]]}},
  {"type": "Feature", "geometry": {"coordinates": [[[1, 2], [3, 4]], [[5, 6]]], "type": "MultiLineString"},
   "properties": null},
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [11.5755, 48.1374]},
   "properties": {"name": "Marienplatz", "note": {"name": "not this"}}},
  {"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1], [0, 0]]]}}
]})";

constexpr char GeoJsonFeature[] = R"({"type": "Feature", "properties": {"name": "Walk"},
  "geometry": {"type": "LineString", "coordinates": [[-0.1276, 51.5072], [-0.12, 51.51]]}})";

// A geometry as the root, with no feature around it. The coordinates come before the type, so the
// parser meets the numbers before it knows what they form.
constexpr char GeoJsonBareGeometry[] = R"({"coordinates": [[8, 47], [8.1, 47.1]], "type": "LineString"})";

struct TParseCase {
    const char* Label;
    TTrackFormat Format;
    const char* Text;
    std::vector<std::size_t> LinePoints;  // points of each line
    std::vector<std::string> Waypoints;   // waypoint names
    TGeoPoint FirstPoint;                  // first point of the first line
};

TEST(TrackParse, RealWorldShapedFiles)
{
    // A GPX route or segment makes a line of its own. GPX 1.0 gives 2 and 2 points: the route
    // comes first, and of the track's three points the one at latitude 95 is dropped.
    const TParseCase cases[] = {
        {"GPX 1.1", TTrackFormat::Gpx, Gpx11, {2, 1}, {"Marienplatz"}, {48.1, 11.5}},
        {"GPX 1.0", TTrackFormat::Gpx, Gpx10, {2, 2}, {}, {52.52, 13.405}},
        {"KML with namespaces", TTrackFormat::Kml, KmlNamespaced, {3, 2}, {"Eiffel tower"}, {48.8584, 2.2945}},
        {"KML without namespaces", TTrackFormat::Kml, KmlPlain, {2}, {""}, {50, 10}},
        {"GeoJSON collection", TTrackFormat::GeoJson, GeoJsonCollection, {3, 2, 1}, {"Marienplatz"}, {48.1, 11.5}},
        {"GeoJSON feature", TTrackFormat::GeoJson, GeoJsonFeature, {2}, {}, {51.5072, -0.1276}},
        {"GeoJSON geometry", TTrackFormat::GeoJson, GeoJsonBareGeometry, {2}, {}, {47, 8}},
    };
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TTrack track;
        EXPECT_EQ(ParseTrack(c.Format, c.Text, track), TTrackStatus::Ok);
        std::vector<std::size_t> linePoints;
        for (const auto& line : track.Lines) linePoints.push_back(line.size());
        EXPECT_EQ(linePoints, c.LinePoints);
        std::vector<std::string> names;
        for (const auto& w : track.Waypoints) names.push_back(Show(w.Name));
        EXPECT_EQ(names, c.Waypoints);
        // Stops the test when no line was read, as the next checks index the first point.
        ASSERT_FALSE(track.Lines.empty());
        EXPECT_DOUBLE_EQ(track.Lines[0][0].Latitude, c.FirstPoint.Latitude);
        EXPECT_DOUBLE_EQ(track.Lines[0][0].Longitude, c.FirstPoint.Longitude);
    }
}

TEST(TrackParse, BrokenAndOversizedFilesAreRejectedWithNothingKept)
{
    // One element deeper than allowed: gpx plus MaxTrackNesting times a. Nothing is closed, so the
    // nesting limit has to strike before the end of the text makes it Broken.
    std::string deepXml = "<gpx>";
    for (int i = 0; i < MaxTrackNesting; ++i) deepXml += "<a>";
    std::string deepJson(static_cast<std::size_t>(MaxTrackNesting) + 1, '[');
    std::string manyPoints = "<gpx><trk><trkseg>";
    // The <= makes one point more than MaxTrackPoints in a file that is otherwise well formed.
    for (std::size_t i = 0; i <= MaxTrackPoints; ++i) manyPoints += "<trkpt lat=\"1\" lon=\"2\"/>";
    manyPoints += "</trkseg></trk></gpx>";
    // The name would expand to just 100 characters, ten times the ten of a. Broken is expected all
    // the same, so the declaration matters here and not the size.
    const std::string entityBomb = R"(<?xml version="1.0"?><!DOCTYPE gpx [<!ENTITY a "aaaaaaaaaa">
      <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><gpx><wpt lat="1" lon="1"><name>&b;</name></wpt></gpx>)";
    const struct {
        const char* Label;
        TTrackFormat Format;
        std::string Text;
        TTrackStatus Status;
    } cases[] = {
        {"truncated GPX", TTrackFormat::Gpx, std::string(Gpx11).substr(0, 600), TTrackStatus::Broken},
        {"not XML", TTrackFormat::Kml, "{\"type\": \"LineString\"}", TTrackStatus::Broken},
        {"entity declarations", TTrackFormat::Gpx, entityBomb, TTrackStatus::Broken},
        {"too deep XML", TTrackFormat::Gpx, deepXml, TTrackStatus::TooLarge},
        {"too many points", TTrackFormat::Gpx, manyPoints, TTrackStatus::TooLarge},
        {"truncated JSON", TTrackFormat::GeoJson, std::string(GeoJsonCollection).substr(0, 200), TTrackStatus::Broken},
        {"too deep JSON", TTrackFormat::GeoJson, deepJson, TTrackStatus::TooLarge},
        {"empty", TTrackFormat::GeoJson, "", TTrackStatus::Broken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        TTrack track;
        EXPECT_EQ(ParseTrack(c.Format, c.Text, track), c.Status);
        // The truncated GPX is cut after its waypoint and the truncated JSON inside its first
        // line, so data has already gone by when parsing fails, and none of it may be left in the
        // track.
        EXPECT_TRUE(track.Lines.empty());
        EXPECT_TRUE(track.Waypoints.empty());
    }
}

TEST(TrackParse, FiguresOfATrack)
{
    TTrack track;
    ASSERT_EQ(ParseGpx(Gpx10, track), TTrackStatus::Ok);
    // Two points of the route and two of the track. The length is summed within each line, without
    // the jump of over 3 km from the end of the route to the start of the track.
    EXPECT_EQ(TrackPointCount(track), 4u);
    // Two hops in Berlin: 1.162 km along the route, 1.302 km along the track.
    EXPECT_NEAR(TrackLengthKm(track), 1.162 + 1.302, 0.002);
    // The box spans both lines, its north from the route and its south from the track. The dropped
    // point at latitude 95 would show up here as the northern edge.
    const TGeoBounds bounds = TrackBounds(track);
    EXPECT_DOUBLE_EQ(bounds.South, 52.50);
    EXPECT_DOUBLE_EQ(bounds.North, 52.53);
    EXPECT_DOUBLE_EQ(bounds.West, 13.40);
    EXPECT_DOUBLE_EQ(bounds.East, 13.41);
}

TEST(TrackParse, LoadingAFileNamesItsFormatAndRefusesOversizedFiles)
{
    TTempDir dir;
    ASSERT_TRUE(WriteFileText(dir.File(u"ride.GPX"), Gpx11));
    const TTrack ride = LoadTrackFile(dir.File(u"ride.GPX"));
    EXPECT_EQ(ride.Status, TTrackStatus::Ok);
    EXPECT_EQ(Show(ride.DisplayName), "ride.GPX");
    EXPECT_EQ(TrackPointCount(ride), 3u);

    EXPECT_EQ(LoadTrackFile(dir.File(u"missing.kml")).Status, TTrackStatus::Unreadable);
    // One byte over the limit and nothing but spaces: the size has to be what refuses it, not the
    // content.
    ASSERT_TRUE(WriteFileText(dir.File(u"huge.geojson"), std::string(MaxTrackFileSize + 1, ' ')));
    EXPECT_EQ(LoadTrackFile(dir.File(u"huge.geojson")).Status, TTrackStatus::TooLarge);
    // The dot belongs to the folder, so the file has no extension.
    EXPECT_EQ(TrackFormatOf(u"a.b/c"), TTrackFormat::None);
    EXPECT_EQ(TrackFormatOf(u"x.GeoJSON"), TTrackFormat::GeoJson);
}

}  // namespace
