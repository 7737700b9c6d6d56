/*
 * Checks the texts, colours and rectangles that the viewer paints by calling the functions that
 * compute them and comparing the results, without drawing anything. Most tests start from one
 * fixture with default options, change a few fields of its state and call a builder again. Changes
 * add up within a test, so the order of its statements matters. Expected texts are compared with
 * their exact spacing, since several parts are joined by three spaces.
 */
#include <gtest/gtest.h>

#include "map/uHomeGeometry.h"
#include "map/uMapColors.h"
#include "map/uMapLabels.h"
#include "map/uProjection.h"
#include "PhotoFixtures.h"
#include "TestSupport.h"
#include "uStrings.h"
#include "viewer/uHelpLines.h"
#include "viewer/uPhotoTimes.h"
#include "viewer/uSidebarTexts.h"
#include "viewer/uViewerMap.h"

namespace {

// A viewer with the settings at their defaults and the map centred on lat, lon.
struct TViewerFixture {
    TViewerState s;
    // The centre is stored in map pixels at the given zoom, not in degrees, so changing Zoom alone
    // afterwards would move the view to another place.
    TViewerFixture(double lat = 0, double lon = 0, int zoom = 13)
    {
        s.Options = TGeoOptions{};
        s.Zoom = zoom;
        s.CenterX = LonToX(lon, zoom);
        s.CenterY = LatToY(lat, zoom);
    }
    // Tests keep the returned reference while they add further photos, so earlier entries must
    // stay where they are in the list.
    TPinshot& AddPhoto(std::u16string name, bool hasPosition, double lat = 0, double lon = 0)
    {
        return AddTestPhoto(*s.Photos, {name.c_str(), lat, lon, hasPosition});
    }
};

std::vector<std::string> Descriptions(const TShortcutHelpLines& lines)
{
    std::vector<std::string> out;
    // Joining key and description gives one string per row, so a failed comparison shows readable
    // rows and also catches a wrong order.
    for (const auto& line : lines) out.push_back(Show(line.KeyText) + " | " + Show(line.Description));
    return out;
}

}  // namespace

TEST(HelpLines, EnglishRowsShowCurrentValues)
{
    TViewerFixture f;
    f.s.Options.SelectionSync = 1;
    f.s.SidebarVisible = false;
    f.s.DisplayMode = 2;
    f.s.Options.ShowThumbnails = 0;
    f.s.Options.UseTiles = true;
    f.s.Options.MapTypeOrder[0] = 2;
    f.s.Options.MapTypeOrder[1] = 1;
    // MapStyle picks a slot of MapTypeOrder and the slot holds the map type. Slot 1 holds type 1,
    // hence [Satellite] below; slot 0 would give the topographic map.
    f.s.MapStyle = 1;
    const std::vector<std::string> expected = {
        "? | Show or hide this help",
        "Ctrl+D | Toggle sidebar [Off]",
        "O | Sort the sidebar by name or capture time [Name]",
        "Ctrl+click | Set home position",
        "Ctrl+double-click | Remove home anywhere on the map",
        "D | Load media from the current directory",
        "F | Fit all photos and tracks into the map",
        "M | Cycle map style [Satellite]",
        "T | Cycle display mode [Points]",
        "I | Cycle preview density [Off]",
        "H | Toggle map tiles [On]",
        "Ctrl+C | Copy the selected photo's position",
        "W | Open the selected photo's position on the OpenStreetMap website",
        "L | Toggle timeline (drag a date range on it) [On]",
        "Ctrl+Left/Right | Move the date range back or on by its length",
        "+/- | Zoom in or out about the centre",
    };
    EXPECT_EQ(Descriptions(BuildHelpLines(f.s)), expected);
    EXPECT_EQ(HelpTitle(false), u"Keyboard shortcuts");
}

TEST(HelpLines, GermanRowsWithManualTransfer)
{
    TViewerFixture f;
    f.s.GermanUI = true;
    // With 2 here the Ctrl+Shift+S row appears between D and F, which makes 17 rows; the English
    // test sets 1 and gets 16.
    f.s.Options.SelectionSync = 2;
    f.s.DisplayMode = 1;
    f.s.Options.ShowThumbnails = 1;
    f.s.Options.UseTiles = false;
    f.s.Options.MapTypeOrder[0] = 2;
    f.s.SidebarByTime = true;
    const std::vector<std::string> expected = {
        "? | Diese Hilfe ein-/ausblenden",
        "Ctrl+D | Seitenleiste umschalten [Ein]",
        "O | Seitenleiste nach Name oder Aufnahmezeit sortieren [Zeit]",
        "Strg+Klick | Heimatposition setzen",
        "Strg+Doppelklick | Heimatposition auf der Karte löschen",
        "D | Medien aus dem aktuellen Ordner laden",
        "Ctrl+Shift+S | Sichtbaren Kartenausschnitt an Total Commander übertragen",
        "F | Alle Fotos und Tracks in die Karte einpassen",
        "M | Kartenstil wechseln [Topografisch]",
        "T | Anzeigemodus wechseln [Aktiv]",
        "I | Vorschaudichte wechseln [Alle]",
        "H | Kartenkacheln umschalten [Aus]",
        "Strg+C | Position des gewählten Fotos kopieren",
        "W | Position des gewählten Fotos auf der OpenStreetMap-Website öffnen",
        "L | Zeitleiste umschalten (Zeitraum darauf ziehen) [Ein]",
        "Strg+Links/Rechts | Zeitraum um seine Länge zurück/vor",
        "+/- | Um die Mitte hinein- oder herauszoomen",
    };
    EXPECT_EQ(Descriptions(BuildHelpLines(f.s)), expected);
    EXPECT_EQ(HelpTitle(true), u"Tastaturhilfe");
}

TEST(HelpLines, OutOfRangeValuesUseTheFirstName)
{
    TViewerFixture f;
    f.s.DisplayMode = 7;
    f.s.MapStyle = -1;
    const auto lines = BuildHelpLines(f.s);
    // The indexes count the Ctrl+Shift+S row, which is present with the default options. Without
    // it the map style would be row 7 and the display mode row 8.
    EXPECT_EQ(lines[8].Description, u"Cycle map style [Standard]");
    EXPECT_EQ(lines[9].Description, u"Cycle display mode [Default]");
}

TEST(HelpLines, BoxSizingAndCutOff)
{
    // At 96 dpi the width is 100 + 300 plus 56 for margins and gap, and the height is 20 per row
    // plus 54. The box is centred: the first map's middle is (740, 350), so the left edge is 740 -
    // 228 = 512 and the top 350 - 137 = 213. A map 200 high leaves a box of 180, and (180 - 54) /
    // 20 allows 6 whole rows.
    struct TCase {
        TRect MapR;
        int RowCount;
        bool Shown;
        TRect Box;
        int RowsShown;
    };
    // Key column 100 and descriptions 300 pixels wide: a 456 x 274 box for 11 rows.
    const TCase cases[] = {
        {{240, 0, 1240, 700}, 11, true, {512, 213, 968, 487}, 11},
        {{240, 0, 1240, 700}, 10, true, {512, 223, 968, 477}, 10},
        {{240, 0, 500, 700}, 11, true, {250, 213, 490, 487}, 11},  // width capped at the map width - 20
        {{20, 0, 1020, 200}, 11, true, {292, 10, 748, 190}, 6},    // height capped: rows cut at the bottom
        {{20, 0, 219, 700}, 11, false, {}, 0},                     // narrower than 200 pixels
        {{20, 0, 220, 700}, 11, true, {30, 213, 210, 487}, 11},
        {{20, 0, 1020, 99}, 11, false, {}, 0},                     // lower than 100 pixels
        {{20, 0, 1020, 100}, 11, true, {292, 10, 748, 90}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.MapR.Left << "," << c.MapR.Top << "," << c.MapR.Right << ","
                                        << c.MapR.Bottom);
        TRect box;
        ASSERT_EQ(HelpBoxRect(c.MapR, 100, 300, c.RowCount, 96, box), c.Shown);
        if (!c.Shown) continue;
        EXPECT_EQ(box.Left, c.Box.Left);
        EXPECT_EQ(box.Top, c.Box.Top);
        EXPECT_EQ(box.Right, c.Box.Right);
        EXPECT_EQ(box.Bottom, c.Box.Bottom);
        // The number of rows comes from the box just computed, so a capped height leads directly
        // to fewer rows.
        EXPECT_EQ(HelpRowsThatFit(box, c.RowCount, 96), c.RowsShown);
    }
}

TEST(MapLabels, ScaleBar)
{
    struct TCase {
        int Zoom;
        double Lat;
        char16_t Separator;
        const char16_t* Label;
    };
    // Each zoom step halves the length and 60 degrees of latitude halves it too. From 1908.8 m at
    // zoom 13, six steps in give 29.8, shown as 30 m; ten steps out give 1954.6 km; latitude 60
    // gives 954 m.
    const TCase cases[] = {
        {13, 0, u'.', u"1.9 km"}, {13, 0, u',', u"1,9 km"}, {19, 0, u'.', u"30 m"},
        {13, 60, u'.', u"954 m"}, {3, 0, u'.', u"1954.6 km"},
    };
    for (const TCase& c : cases) {
        TViewerFixture f(c.Lat, 10, c.Zoom);
        EXPECT_EQ(ScaleBarLabel(ScaleBarMetres(MapViewOf(f.s)), c.Separator), c.Label) << "zoom " << c.Zoom << " lat " << c.Lat;
    }
    TViewerFixture equator;
    // The unrounded length is checked here because the label "1.9 km" would hide an error of
    // several percent. It matches 100 pixels on a globe with a radius of 6371 km.
    EXPECT_NEAR(ScaleBarMetres(MapViewOf(equator.s)), 1908.8, 0.1);
}

TEST(MapLabels, CoordinateLine)
{
    TViewerFixture f(48.137, 11.575, 13);
    // The centre is converted back from pixels, as the fixture stores it, so the expected text
    // does not depend on the rounding of that round trip.
    const double lat = YToLat(f.s.CenterY, 13), lon = XToLon(f.s.CenterX, 13);
    const std::u16string centre = FormatFixed(lat, 5, u',') + u"; " + FormatFixed(lon, 5, u',');
    EXPECT_EQ(CoordinateLineText(f.s, u','), u"Standard   Zoom 13   Center: " + centre);  // no positioned photo

    f.AddPhoto(u"untagged.jpg", false);
    f.AddPhoto(u"first.jpg", true, 48.5, -11.25);
    f.AddPhoto(u"second.jpg", true, 1.000004, 2);
    // Nothing is selected yet, so the active photo is the first one with a position, and the
    // untagged photo before it is passed over.
    EXPECT_EQ(CoordinateLineText(f.s, u','), u"Standard   Zoom 13   Center: " + centre + u"   Active: 48,50000; -11,25000");
    f.s.Selected = 2;
    f.s.Options.MapTypeOrder[0] = 1;
    EXPECT_EQ(CoordinateLineText(f.s, u'.'), u"Satellite   Zoom 13   Center: " + FormatFixed(lat, 5, u'.') + u", " +
                                                 FormatFixed(lon, 5, u'.') + u"   Active: 1.00000, 2.00000");
    // Choosing index 0 is not the same as having no selection: the text does not fall back to
    // another photo that has a position.
    f.s.Selected = 0;  // the active photo has no position: no "Active" part
    f.s.Options.MapTypeOrder[0] = 2;
    EXPECT_EQ(CoordinateLineText(f.s, u'.').find(u"Active"), std::u16string::npos);
    EXPECT_EQ(CoordinateLineText(f.s, u'.').substr(0, 7), u"Topo   ");
}

TEST(MapLabels, CoordinatePairsPartWithASemicolonAfterADecimalComma)
{
    EXPECT_EQ(CoordinatePairText(47.393456, 9.3321, 5, u','), u"47,39346; 9,33210");
    EXPECT_EQ(CoordinatePairText(47.393456, 9.3321, 5, u'.'), u"47.39346, 9.33210");
    // The clipboard form has six decimals where the displayed pairs above were asked for five.
    EXPECT_EQ(PositionClipboardText(47.393456, -9.3321), u"47.393456, -9.332100");  // "." whatever the locale
}

TEST(MapLabels, NamesWithoutExtension)
{
    EXPECT_EQ(NameWithoutExtension(u"IMG_0001.JPG"), u"IMG_0001");
    EXPECT_EQ(NameWithoutExtension(u"README"), u"README");
    // Only the part after the last dot goes; earlier dots belong to the name.
    EXPECT_EQ(NameWithoutExtension(u"trip.2024.heic"), u"trip.2024");
    EXPECT_EQ(NameWithoutExtension(u"Ærø ∆.jpg"), u"Ærø ∆");
}

TEST(StatusTexts, KeySummary)
{
    TViewerFixture f;
    f.s.Options.SelectionSync = 1;
    f.s.DisplayMode = 1;
    f.s.Options.ShowThumbnails = 2;
    EXPECT_EQ(StatusBarText(f.s), u"Ctrl+D: Sidebar   D: Load directory   F: Fit photos   M: Map style   T: Mode [Active]   "
                                  u"I: Previews [Active]   H: Map tiles   Escape: Close");
    f.s.TCSyncFailed = true;
    EXPECT_TRUE(StatusBarText(f.s).ends_with(u"Escape: Close   [TC selection not transferred]"));
    f.s.Options.SelectionSync = 2;
    f.s.TCSyncFailed = false;
    EXPECT_TRUE(StatusBarText(f.s).ends_with(u"Escape: Close   Ctrl+Shift+S: Send map area to TC"));
    f.s.TileCacheUnavailable = true;
    EXPECT_TRUE(StatusBarText(f.s).ends_with(u"Send map area to TC   [Tile cache unavailable]"));
    // The flag is cleared because the German text below is compared as a whole and would otherwise
    // end with a second note. SelectionSync stays at 2, which is why that text includes the
    // transfer hint.
    f.s.TileCacheUnavailable = false;

    f.s.GermanUI = true;
    f.s.TCSyncFailed = true;
    f.s.DisplayMode = 0;
    f.s.Options.ShowThumbnails = 0;
    EXPECT_EQ(StatusBarText(f.s),
              u"Ctrl+D: Seitenleiste   D: Ordner laden   F: Fotos einpassen   M: Kartenstil   T: Modus [Standard]   "
              u"I: Vorschauen [Aus]   H: Kartenkacheln   Escape: Schließen   Strg+Umschalt+S: Kartenausschnitt nach TC"
              u"   [TC-Auswahl nicht übertragen]");
    // The first part ends 30 pixels before the right edge at 96 dpi. A window narrower than that
    // gives 0, not a negative edge.
    EXPECT_EQ(StatusFirstPartRight(500, 96), 470);
    EXPECT_EQ(StatusFirstPartRight(20, 96), 0);

        // List entries refused for where they lie lead the summary.
    f.s.Photos->RefusedEntries = 1234;
    // The count uses the German thousands separator; with a count of 1, as checked next in
    // English, the noun is singular.
    EXPECT_TRUE(StatusBarText(f.s).starts_with(u"[1.234 Listeneinträge abgelehnt (nicht lokal)]   Ctrl+D: "));
    f.s.GermanUI = false;
    f.s.Photos->RefusedEntries = 1;
    EXPECT_TRUE(StatusBarText(f.s).starts_with(u"[1 list entry refused (not local)]   Ctrl+D: "));
    // A load that could not use the metadata index says so after them.
    f.s.Photos->IndexUnavailable = true;
    EXPECT_TRUE(StatusBarText(f.s).starts_with(u"[1 list entry refused (not local)]   [Index unavailable]   Ctrl+D: "));
    f.s.GermanUI = true;
    // This searches inside the text because the note about the refused entry still comes first.
    EXPECT_TRUE(StatusBarText(f.s).find(u"   [Index nicht verfügbar]   Ctrl+D: ") != std::u16string::npos);
}

TEST(StatusTexts, HintsThatDoNotFitAreLeftOutWhole)
{
    TViewerFixture f;
    f.s.Options.SelectionSync = 1;
    f.s.TCSyncFailed = true;
    const std::u16string note = u"   [TC selection not transferred]";
    const std::u16string full = StatusBarText(f.s);
    // Five pixels for each character make widths predictable without a font.
    const TTextMeasure measure = [](std::u16string_view text) { return 5 * static_cast<int>(text.size()); };
    // A width exactly equal to the full text counts as fitting.
    EXPECT_EQ(StatusBarText(f.s, 5 * static_cast<int>(full.size()), measure), full);
    // At 250 pixels there is room for 50 characters. The note takes 33 with its leading spaces,
    // which leaves 17: "Ctrl+D: Sidebar" with 15 fits and the next hint does not.
    for (const int width : {1000, 400, 250}) {
        const std::u16string shown = StatusBarText(f.s, width, measure);
        EXPECT_LE(5 * static_cast<int>(shown.size()), width) << width;
        ASSERT_TRUE(shown.ends_with(note)) << width;
        const std::u16string hints = shown.substr(0, shown.size() - note.size());
        // whole hints from the start: the full text goes on with the next hint
        ASSERT_TRUE(full.starts_with(hints)) << width;
        // Three spaces at the cut prove that no hint was split. The note opens with the same three
        // spaces, so the check also holds when every hint fits.
        EXPECT_EQ(full.substr(hints.size(), 3), u"   ") << width;
    }
    // Even the note alone is wider than 10 pixels, yet it is kept whole. Its leading separator
    // goes, as no hint stands before it.
    EXPECT_EQ(StatusBarText(f.s, 10, measure), note.substr(3));  // the note stays
    EXPECT_EQ(StatusBarText(f.s, 10, {}), full);                 // nothing to measure with
}

TEST(StatusTexts, LoadProgressWithThousandsSeparators)
{
    const struct {
        int read, found;
        bool german;
        const char16_t* text;
    } cases[] = {
        {2345, 10000, false, u"Reading positions… 2,345 of 10,000"},
        {2345, 10000, true, u"Lese Positionen… 2.345 von 10.000"},
        {0, 0, false, u"Reading positions… 0 of 0"},
        {999, 1234567, false, u"Reading positions… 999 of 1,234,567"},
    };
    // The counts are grouped in threes from the right, and zero of zero is a valid state that
    // still gives a full sentence.
    for (const auto& c : cases) EXPECT_EQ(LoadProgressText(c.read, c.found, c.german), c.text) << Show(c.text);
}

TEST(SidebarTexts, ItemsByPosition)
{
    TViewerFixture f;
    TPinshot& tagged = f.AddPhoto(u"a.jpg", true, 1, 2);
    TPinshot& zero = f.AddPhoto(u"b.jpg", false);
    // This photo has no position either, but the flag gives it its own prefix instead of [No
    // Position].
    zero.IsZeroIsland = true;
    TPinshot& none = f.AddPhoto(u"c.mp4", false);
    tagged.MetadataSource = msSidecarXmp;
    EXPECT_EQ(SidebarItemText(tagged), u"a.jpg [XMP-Sidecar]");
    EXPECT_EQ(SidebarItemText(zero), u"[Zero Isle] b.jpg");
    EXPECT_EQ(SidebarItemText(none), u"[No Position] c.mp4");
    EXPECT_TRUE(SidebarListsPhoto(f.s, none));
    // Turning the option off hides the photo without a position from the list and leaves the
    // tagged one.
    f.s.Options.ShowUntaggedPhotos = false;
    EXPECT_FALSE(SidebarListsPhoto(f.s, none));
    EXPECT_TRUE(SidebarListsPhoto(f.s, tagged));
}

TEST(MapColors, Palettes)
{
    // The system colours are left empty because the dark palette is made of fixed values. All of
    // them are greys, so these checks cannot tell a swapped red and blue channel.
    const TMapColors dark = MapColorsFor(true, TSystemColors{});
    EXPECT_EQ(dark.BgColor, 0x1C1C1Cu);
    EXPECT_EQ(dark.MapBgColor, 0x282828u);
    EXPECT_EQ(dark.GridColor, 0x3A3A3Au);
    EXPECT_EQ(dark.LabelBgColor, 0x323232u);
    EXPECT_EQ(dark.BorderColor, 0x828282u);
    EXPECT_EQ(dark.TextColor, 0xDCDCDCu);
    EXPECT_EQ(dark.HaloColor, 0u);
    EXPECT_EQ(dark.DotBgColor, 0x464646u);
    EXPECT_EQ(dark.DotBorderColor, 0x969696u);

    // Three different colours make a mix-up between window, button face and text visible. Grid and
    // halo are expected at fixed values even in the light palette.
    const TSystemColors system{RGBColor(1, 2, 3), RGBColor(4, 5, 6), RGBColor(7, 8, 9)};
    const TMapColors light = MapColorsFor(false, system);
    EXPECT_EQ(light.BgColor, system.Window);
    EXPECT_EQ(light.MapBgColor, system.BtnFace);
    EXPECT_EQ(light.GridColor, RGBColor(160, 160, 160));
    EXPECT_EQ(light.LabelBgColor, system.Window);
    EXPECT_EQ(light.BorderColor, system.WindowText);
    EXPECT_EQ(light.TextColor, system.WindowText);
    EXPECT_EQ(light.HaloColor, 0xFFFFFFu);
    EXPECT_EQ(light.DotBgColor, system.Window);
    EXPECT_EQ(light.DotBorderColor, system.WindowText);
}

TEST(HomeGeometry, IconRectangleAndVisibility)
{
    TViewerFixture f(48, 11, 13);
    const TRect mapR{240, 0, 1040, 600};  // centre (640, 300)
    TRect marker;
    int x = 0, y = 0;
    // The home coordinates are not looked at until HomeValid is set, so the default state reports
    // no marker.
    EXPECT_FALSE(HomeMarkerGeometry(MapViewOf(f.s, mapR), f.s.Options, 96, marker, x, y));  // no home

    f.s.Options.HomeValid = true;
    f.s.Options.HomeLatitude = 48;
    f.s.Options.HomeLongitude = 11;
    ASSERT_TRUE(HomeMarkerGeometry(MapViewOf(f.s, mapR), f.s.Options, 96, marker, x, y));
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 300);
    // The home point is not the middle of the icon. The rectangle reaches 11 pixels to each side,
    // 22 up and 2 down, and its right and bottom edges lie one pixel further because they are
    // exclusive: 640 + 11 + 1 = 652.
    EXPECT_EQ(marker.Left, 629);
    EXPECT_EQ(marker.Top, 278);
    EXPECT_EQ(marker.Right, 652);   // 23 pixels wide
    EXPECT_EQ(marker.Bottom, 303);  // 25 pixels high

    ASSERT_TRUE(HomeMarkerGeometry(MapViewOf(f.s, mapR), f.s.Options, 144, marker, x, y));
    // Each distance is scaled and rounded by itself, then the one pixel for the exclusive edge is
    // added unscaled. Scaling the finished width of 23 would give 34.5, not 35.
    EXPECT_EQ(marker.Right - marker.Left, 2 * 17 + 1);  // 11 * 1.5 = 16.5 rounds up
    EXPECT_EQ(marker.Top, 300 - 33);
    EXPECT_EQ(marker.Bottom, 300 + 3 + 1);

    // 24 scaled pixels outside the map area still count; one more does not.
    f.s.CenterX = LonToX(11, 13) - (400 + 24);
    // Moving the centre 424 pixels to the left puts the home at 640 + 424 = 1064, which is 24
    // beyond the right edge at 1040.
    EXPECT_TRUE(HomeMarkerGeometry(MapViewOf(f.s, mapR), f.s.Options, 96, marker, x, y));
    EXPECT_EQ(x, 1064);
    f.s.CenterX -= 1;
    EXPECT_FALSE(HomeMarkerGeometry(MapViewOf(f.s, mapR), f.s.Options, 96, marker, x, y));
}

TEST(HomeGeometry, NearestCopyAcrossTheDateLine)
{
    TViewerFixture f(0, 179.9, 5);
    f.s.Options.HomeValid = true;
    f.s.Options.HomeLongitude = -179.9;  // just east of the date line, seen from 179.9
    const TRect mapR{20, 0, 820, 600};
    TRect marker;
    int x = 0, y = 0;
    ASSERT_TRUE(HomeMarkerGeometry(MapViewOf(f.s, mapR), f.s.Options, 96, marker, x, y));
    const double pixelsPerDegree = 256.0 * 32 / 360;
    // The home must appear 0.2 degrees to the right, not 359.8 degrees to the left. At zoom 5 the
    // world is 256 * 32 = 8192 pixels wide, about 22.76 per degree, so x is 420 + 4.55, rounded to
    // 425.
    EXPECT_EQ(x, static_cast<int>(420 + 0.2 * pixelsPerDegree + 0.5));
    EXPECT_EQ(y, 300);
}

TEST(HomeGeometry, DpiScaling)
{
    EXPECT_EQ(ScaleForDpi(2, 96), 2);
    EXPECT_EQ(ScaleForDpi(2, 144), 3);
    EXPECT_EQ(ScaleForDpi(11, 144), 17);  // 16.5, halves away from zero
    EXPECT_EQ(ScaleForDpi(24, 120), 30);
    // Negative distances mirror positive ones, so offsets to the left and right of a point stay
    // equal after scaling.
    EXPECT_EQ(ScaleForDpi(-11, 144), -17);
}

namespace {

// Dates by day number, times by minute of the day, so the test reads them back.
TDateTimeText FakeDateTime(std::int64_t utcMs)
{
    // For example 86,460,000 ms is minute 1441, which reads "day 1" and "0:1". Hours and minutes
    // are not padded, and no time zone or locale plays a part.
    const std::int64_t minute = utcMs / 60000;
    return {u"day " + U16(std::to_string(minute / 1440)), U16(std::to_string(minute % 1440 / 60) + ":" +
                                                              std::to_string(minute % 60))};
}

TEST(SidebarTexts, TrackRowWithItsStartAndEndAndTheTrackSourceInTooltips)
{
    TTrack track;
    track.DisplayName = u"ride.gpx";
    // The first line covers 0.001 degrees of latitude, about 111 m, and the second has a single
    // point. The gap between the lines is not counted; with it the length would be 222 m and read
    // 0.2 km.
    track.Lines = {{{48, 11}, {48.001, 11}}, {{48.002, 11}}};
    EXPECT_EQ(TrackSidebarText(track, false, FakeDateTime), u"ride.gpx — 3 points, 0.1 km");  // no times
    // The times have the same shape as the lines. The first point has no time, so the start is the
    // first known one, 1:0. Start and end fall on the same day, so the day is written once.
    track.LineTimes = {{NoTrackTime, 3'600'000}, {7'200'000}};
    EXPECT_EQ(TrackSidebarText(track, false, FakeDateTime), u"ride.gpx — 3 points, 0.1 km, day 0 1:0 – 2:0");
    // The end now falls on the next day, so both ends are written with their day.
    track.LineTimes[1][0] = 86'400'000 + 60'000;
    EXPECT_EQ(TrackSidebarText(track, true, FakeDateTime), u"ride.gpx — 3 Punkte, 0,1 km, day 0 1:0 – day 1 0:1");
    // The track still has its times here, but without a function to format them the row leaves
    // them out.
    EXPECT_EQ(TrackSidebarText(track, false), u"ride.gpx — 3 points, 0.1 km");  // without a formatter

    TViewerFixture f;
    TPinshot& placed = f.AddPhoto(u"a.jpg", true, 1, 2);
    placed.MetadataSource = msTrack;
    TPinshot& recorded = f.AddPhoto(u"b.jpg", true, 1, 2);
    recorded.MetadataSource = msExif;
    EXPECT_EQ(SidebarItemText(placed), u"a.jpg [Track]");
    EXPECT_EQ(PhotoTooltipText(placed), u"a.jpg [Track]");
    // A position from the photo's own Exif data adds no source to the tooltip, unlike one placed
    // from a track.
    EXPECT_EQ(PhotoTooltipText(recorded), u"b.jpg");
}

}  // namespace
