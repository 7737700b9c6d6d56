/*
 * Paints one frame of the map viewer and measures text in the font that painting uses.
 * PaintBuffered has DrawViewer draw the layers into an off-screen bitmap, back to front, and
 * copies the result in one step, so half-drawn frames never reach the window. DrawViewer selects
 * the viewer's font before it lays out the markers, because the layout measures names in that DC.
 * The marker routines share one TFrame, whose placements and clusters must be filled before they
 * run. The last two functions use a window DC with the same font, so they can answer outside
 * painting.
 */
#include "uMapPaint.h"

#include <algorithm>
#include <memory>

#include "map/uAttribution.h"
#include "map/uLabelClearance.h"
#include "map/uMapLabels.h"
#include "map/uMapView.h"
#include "map/uMarkerLayout.h"
#include "uGdiObjects.h"
#include "uHaloText.h"
#include "uHelpOverlay.h"
#include "uHomeMarker.h"
#include "uTheme.h"
#include "uTileDraw.h"
#include "uTimelineStrip.h"
#include "uTrackDraw.h"
#include "uViewerFont.h"
#include "viewer/uViewerMap.h"

namespace {

// Sizes in 96-DPI pixels, scaled to the viewer's DPI.
constexpr int GridStep = 128;
constexpr int EdgeGap = 8;  // the coordinate line from the map's top-left corner

// The decimal separator of the user's regional settings ("." when unreadable).
char16_t UserDecimalSeparator()
{
    wchar_t buffer[8] = {};
    // The returned length includes the terminating null, so 1 means an empty separator and 0 a
    // failure; both fall through to the point. Only the first character of a longer separator is
    // used.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1) return static_cast<char16_t>(buffer[0]);
    return u'.';
}

void FillArea(HDC dc, const TRect& r, COLORREF color)
{
    const TBrush brush = SolidBrush(color);
    const RECT rc = AsRECT(r);
    if (brush) FillRect(dc, &rc, brush.Get());
}

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// A dotted grid of 128-pixel squares fixed to the map area's top-left corner.
// The background mode is transparent so that the gaps show the map background.
void DrawGrid(HDC dc, const TRect& mapR, COLORREF color, int dpi)
{
    // GDI draws the dotted style only with pens one pixel wide, so the width is not scaled; only
    // the spacing follows the DPI.
    const TPen pen(CreatePen(PS_DOT, 1, color));
    const TSelection selected(dc, pen.Get());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const int step = ScaleForDpi(GridStep, dpi);
    // Columns count from mapR.Left but rows from client y 0. At 144 DPI the step is 128 * 144 / 96
    // = 192, which puts rows at 0, 192, 384 and so on.
    for (int x = mapR.Left; x < mapR.Right; x += step) Line(dc, x, 0, x, mapR.Bottom);
    for (int y = 0; y < mapR.Bottom; y += step) Line(dc, mapR.Left, y, mapR.Right, y);
    if (oldMode) SetBkMode(dc, oldMode);
}

// The drawing context of one frame, shared by the marker routines.
struct TFrame {
    const TViewerState& S;
    HDC DC;
    TRect MapR;
    TMapColors Colors;
    TMarkerPlacements Placements;
    TMarkerClusters Clusters;
    // DrawPhoto sets X and Y before each DrawDot, which reads them from here; they hold nothing
    // useful between photos.
    int X = 0;  // anchor of the photo being drawn
    int Y = 0;
    int LineHeight = 16;  // of the viewer's font

    int PhotoCount() const { return S.Photos ? S.Photos->Count() : 0; }
    COLORREF SelectedColor() const { return S.Options.SelectedDotColor; }
    int Scaled(int px) const { return ScaleForDpi(px, S.Dpi); }
};

void DrawEllipse(HDC dc, const RECT& box, COLORREF fill, COLORREF outline, int penWidth)
{
    const TBrush brush = SolidBrush(fill);
    const TPen pen = SolidPen(penWidth, outline);
    const TSelection selectedBrush(dc, brush.Get());
    const TSelection selectedPen(dc, pen.Get());
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
}

// A ring of the dot's fill inside its outline, the middle left open.
void DrawRing(HDC dc, const RECT& box, COLORREF fill, COLORREF outline, int ringWidth)
{
    const TSelection hollow(dc, GetStockObject(NULL_BRUSH));
    {
        // PS_INSIDEFRAME keeps the wide line within box, so the ring grows inwards and the dot
        // keeps its outer size. The inner scope ends this pen's selection before the outline pen
        // is selected.
        const TPen ring(CreatePen(PS_INSIDEFRAME, ringWidth, fill));
        const TSelection selectedRing(dc, ring.Get());
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
    }
    const TPen pen = SolidPen(1, outline);
    const TSelection selectedPen(dc, pen.Get());
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
}

// A photo's dot; hollow for a position placed on a track by time.
void DrawDot(const TFrame& f, const TPinshot& photo, bool isSelected)
{
    const COLORREF fill = isSelected ? f.SelectedColor() : f.Colors.DotBgColor;
    const COLORREF outline = isSelected ? f.SelectedColor() : f.Colors.DotBorderColor;
    const RECT box = AsRECT(PhotoDotRect(f.X, f.Y, f.S.Dpi));
    if (photo.MetadataSource == msTrack)
        DrawRing(f.DC, box, fill, outline, PhotoRingWidth(f.S.Dpi));
    else
        DrawEllipse(f.DC, box, fill, outline, 1);
}

// Copies the thumbnail's pixels straight from memory: no GDI object per photo.
void DrawThumbnail(HDC dc, const TThumbnailImage& thumbnail, int x, int y, int width, int height)
{
    // Source and destination get the same clamped size, so pixels are copied one to one and never
    // stretched: a 160-pixel slot with a 120-pixel thumbnail is filled for 120 columns.
    width = std::min(width, thumbnail.Width());
    height = std::min(height, thumbnail.Height());
    const BITMAPINFO bi = TopDownBitmapInfo32(thumbnail.Width(), thumbnail.Height());
    StretchDIBits(dc, x, y, width, height, 0, 0, width, height, thumbnail.Pixels(), &bi, DIB_RGB_COLORS, SRCCOPY);
}

// The index addresses both the placements and the photo list, so the caller must keep it within
// both. The dot is drawn last, over the end of the connecting line at the anchor.
void DrawPhoto(TFrame& f, int index)
{
    const TMarkerPlacement& p = f.Placements[static_cast<std::size_t>(index)];
    if (!p.Valid) return;
    f.X = p.AnchorX;
    f.Y = p.AnchorY;
    const bool isSelected = index == f.S.Selected;
    const TPinshot& photo = f.S.Photos->GetPhoto(index);
    if (!p.DrawBox) {
        DrawDot(f, photo, isSelected);
        return;
    }
    const int tw = p.ThumbWidth, th = p.ThumbHeight;
    const TRect& l = p.LabelRect;
    const int inset = f.Scaled(BoxMarginHeight) / 2;  // the thumbnail inside the box
    const int frame = std::max(1, f.Scaled(1));
    {
        const TPen pen = SolidPen(frame, f.Colors.BorderColor);
        const TSelection selectedPen(f.DC, pen.Get());
        // Clamping the anchor to the label finds the label's nearest point. With the anchor at
        // (50, 200) and a label spanning 80 to 180 across and 100 to 160 down, the line ends at
        // (80, 160). An anchor inside the label gives a line of no length.
        Line(f.DC, f.X, f.Y, std::min(std::max(f.X, l.Left), l.Right), std::min(std::max(f.Y, l.Top), l.Bottom));
        const TSelection hollow(f.DC, GetStockObject(NULL_BRUSH));
        // Rectangle excludes its right and bottom edges, so a one-pixel frame runs just outside
        // the thumbnail's slot on all four sides.
        Rectangle(f.DC, l.Left + inset - frame, l.Top + inset - frame, l.Left + inset + tw + frame,
                  l.Top + inset + th + frame);
    }
    // The pointer is loaded once, so the test and the drawing see the same image. Null leaves the
    // frame empty; WM_THUMBNAIL_READY triggers another repaint.
    if (const TThumbnailImage* thumbnail = photo.Thumbnail.load(std::memory_order_acquire))
        DrawThumbnail(f.DC, *thumbnail, l.Left + inset, l.Top + inset, tw, th);
    // The name is centred vertically but starts no higher than inset: a label 64 high with
    // 16-pixel text starts it 24 down, while one 20 high with an inset of 4 starts it at 4 instead
    // of 2.
    if ((f.S.Options.ShowFileNames || f.S.DisplayMode == DisplayActive) && p.NameShown)
        DrawHaloText(f.DC, l.Left + tw + f.Scaled(8), l.Top + std::max(inset, (l.Bottom - l.Top - f.LineHeight) / 2),
                     NameWithoutExtension(photo.DisplayName), f.Colors.TextColor, f.Colors.HaloColor, f.S.Dpi);
    DrawDot(f, photo, isSelected);
}

void DrawCluster(const TFrame& f, const TMarkerCluster& cluster)
{
    const std::size_t count = cluster.Members.size();
    // A single photo or an expanded cluster gets no count marker here; DrawPhoto shows its members
    // by their own placements.
    if (count <= 1 || ClusterIsExpanded(cluster, f.S.ExpandedClusterPhoto)) return;
    const bool active = ClusterContainsPhoto(cluster, f.S.Selected);
    const COLORREF fill = active ? f.SelectedColor() : f.Colors.DotBgColor;
    const COLORREF outline = active ? f.SelectedColor() : f.Colors.DotBorderColor;
    RECT r = AsRECT(ClusterMarkerRect(cluster, f.S.Dpi));
    DrawEllipse(f.DC, r, fill, outline, f.Scaled(2));
    const std::wstring digits = std::to_wstring(count);
    const COLORREF oldColor = SetTextColor(f.DC, f.Colors.TextColor);
    DrawTextW(f.DC, digits.c_str(), static_cast<int>(digits.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(f.DC, oldColor);
}

// Later drawing covers earlier: connecting lines of spread photos, then unselected photos, then
// the selected one, then cluster markers.
void DrawMarkers(TFrame& f)
{
    for (const TMarkerPlacement& p : f.Placements)
        if (p.Valid && p.Spiderfied)
            DrawHaloLine(f.DC, p.OriginX, p.OriginY, p.AnchorX, p.AnchorY, f.Colors.BorderColor, f.Colors.HaloColor,
                         f.S.Dpi);
    // The smaller count keeps the index valid in both lists. A selection of -1 or one beyond this
    // count is skipped below.
    const int count = std::min(f.PhotoCount(), static_cast<int>(f.Placements.size()));
    for (int i = 0; i < count; ++i)
        if (i != f.S.Selected) DrawPhoto(f, i);
    if (f.S.Selected >= 0 && f.S.Selected < count) DrawPhoto(f, f.S.Selected);
    for (const TMarkerCluster& cluster : f.Clusters) DrawCluster(f, cluster);
}

// The bar's length on screen depends only on the DPI; zooming changes the distance in its label.
void DrawScaleBar(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors, char16_t separator)
{
    // ScaleBarLength world pixels, as ScaleBarMetres measures them
    const int left = mapR.Left + ScaleForDpi(ScaleBarLeft, s.Dpi), y = mapR.Bottom - ScaleForDpi(ScaleBarLineAbove, s.Dpi);
    DrawHaloLine(dc, left, y, left + ScaleForDpi(ScaleBarLength, s.Dpi), y, colors.TextColor, colors.HaloColor, s.Dpi);
    DrawHaloText(dc, left + ScaleForDpi(2, s.Dpi), y + ScaleForDpi(4, s.Dpi),
                 ScaleBarLabel(ScaleBarMetres(MapViewOf(s)), separator), colors.TextColor, colors.HaloColor, s.Dpi);
}

// The credit's rectangle for its text measured in dc's selected font.
TRect AttributionRectIn(HDC dc, const TViewerState& s, const TRect& mapR)
{
    const std::u16string& text = AttributionText(s.Options, ShownMapStyle(s));
    SIZE size{};
    // An empty rectangle stands for no text or a failed measurement, and DrawAttribution then
    // draws nothing.
    if (text.empty() || !GetTextExtentPoint32W(dc, WideText(text), TextLength(text), &size)) return {};
    return AttributionRect(mapR, size.cx, size.cy, s.Dpi);
}

void DrawAttribution(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors)
{
    const TRect r = AttributionRectIn(dc, s, mapR);
    if (r.Right > r.Left)
        DrawHaloText(dc, r.Left, r.Top, AttributionText(s.Options, ShownMapStyle(s)), colors.TextColor,
                     colors.HaloColor, s.Dpi);
}

// A window DC with the layout font selected, for as long as a measure lives.
struct TLayoutFontDC {
    explicit TLayoutFontDC(const TViewerState& s)
        : Dc(AsHwnd(s.Wnd)), Font(Dc.Get(), Dc.Get() ? ViewerFont(s) : nullptr)
    {
    }

    int Width(std::u16string_view text) const
    {
        SIZE size{};
        // A width of -1 tells the caller that measuring failed, as distinct from 0 for empty text.
        if (!Dc.Get() || !GetTextExtentPoint32W(Dc.Get(), WideText(text), static_cast<int>(text.size()), &size))
            return -1;
        return size.cx;
    }

    // Dc must stay declared before Font: Font is initialised from it, and reverse destruction ends
    // the selection before the DC goes.
    TWindowDC Dc;
    TSelection Font;
};

}  // namespace

// The system colours are read afresh on each call, and DrawViewer calls this for each frame, so a
// changed system colour shows at the next repaint.
TMapColors BuildMapColors(bool dark)
{
    TSystemColors system;
    system.Window = GetSysColor(COLOR_WINDOW);
    system.WindowText = GetSysColor(COLOR_WINDOWTEXT);
    system.BtnFace = GetSysColor(COLOR_BTNFACE);
    return MapColorsFor(dark, system);
}

void PaintBuffered(const TViewerState& s, HDC dc)
{
    RECT client{};
    if (!GetClientRect(AsHwnd(s.Wnd), &client) || client.right <= 0 || client.bottom <= 0) return;
    const TMemoryDC buffer(dc);
    // The bitmap is made for dc, not for buffer: a new memory DC holds a monochrome bitmap, and
    // one compatible with it would lose the colours.
    const TBitmap bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
    if (!buffer.Get() || !bitmap) return;
    {
        const TSelection selected(buffer.Get(), bitmap.Get());
        if (!selected.Selected()) return;
        DrawViewer(s, buffer.Get());
        BitBlt(dc, 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
    }
}

void DrawViewer(const TViewerState& s, HDC dc)
{
    const bool dark = IsDarkMode(s.Options, s.TCDarkMode);
    TFrame f{s, dc, {}, BuildMapColors(dark), {}, {}};
    TRect r;
    GetMapClientRect(s, r);
    FillArea(dc, r, f.Colors.BgColor);
    f.MapR = r;
    // The background fill above spans the whole client rectangle; from here on the map layers
    // start right of the sidebar area.
    f.MapR.Left = SidebarAreaWidth(s);
    FillArea(dc, f.MapR, f.Colors.MapBgColor);
    if (s.Options.ShowGridWhenNoTiles) DrawGrid(dc, f.MapR, f.Colors.GridColor, s.Dpi);
    DrawTiles(s, dc, f.MapR);

    const TSelection font(dc, ViewerFont(s));
    const TTextStyle text(dc, f.Colors.TextColor);
    TEXTMETRICW metrics{};
    f.LineHeight = GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : f.Scaled(16);
    const TMarkerScene scene = MarkerSceneOf(s, f.MapR);
    // The layout must precede DrawTracks, which needs the finished placements and clusters for its
    // cover map, although the markers themselves are drawn after the tracks.
    BuildMarkerLayout(scene, [dc](std::u16string_view name) { return MeasureText(dc, name); }, f.Placements,
                      f.Clusters);
    ClearPhotoNames(scene, f.Clusters, f.Placements);
    const bool tracks = s.Photos && !s.Photos->Tracks.empty();
    DrawTracks(s, dc, f.MapR, f.Colors, dark, tracks ? MarkerCover(scene, f.Clusters, f.Placements) : TCoverMap{});
    DrawDimmedPhotos(s, dc, f.MapR, f.Colors);
    DrawMarkers(f);
    DrawHome(s, dc, f.MapR);
    const char16_t separator = UserDecimalSeparator();
    if (s.Options.ShowCoords)
        DrawHaloText(dc, f.MapR.Left + f.Scaled(EdgeGap), f.Scaled(EdgeGap), CoordinateLineText(s, separator),
                     f.Colors.TextColor, f.Colors.HaloColor, s.Dpi);
    if (s.Options.ShowScale) DrawScaleBar(s, dc, f.MapR, f.Colors, separator);
    DrawAttribution(s, dc, f.MapR, f.Colors);
    DrawTimelineStrip(s, dc, f.Colors, dark);
    DrawHelpOverlay(s, dc, f.MapR, f.Colors);
}

TRect ViewerAttributionRect(const TViewerState& s)
{
    const TLayoutFontDC dc(s);
    return dc.Dc.Get() ? AttributionRectIn(dc.Dc.Get(), s, MapAreaRect(s)) : TRect{};
}

TTextMeasure ViewerTextMeasure(const TViewerState& s)
{
    // Copies of the returned function share one DC, held until the last copy is gone. The font is
    // chosen here once, so a change of DPI needs a new measure.
    auto dc = std::make_shared<TLayoutFontDC>(s);
    return [dc](std::u16string_view text) { return dc->Width(text); };
}
