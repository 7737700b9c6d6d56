#include "uViewerInput.h"

#include <cmath>
#include <memory>

#include "uGdiObjects.h"
#include "uHomeMarker.h"
#include "uMapWindow.h"
#include "uProjection.h"
#include "uSidebar.h"
#include "uTCLink.h"
#include "uThumbnails.h"

namespace {

constexpr double ArrowPanPixels = 50;
constexpr int MinViewZoom = 3;
constexpr int MaxViewZoom = 19;

HWND AsHwnd(THandle h) { return reinterpret_cast<HWND>(h); }
bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }
TPoint PointOf(LPARAM lParam)
{
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// A window DC with the layout font selected, for as long as a measure lives.
struct TLayoutFontDC {
    explicit TLayoutFontDC(HWND wnd) : Dc(wnd), Font(Dc.Get(), Dc.Get() ? GetStockObject(DEFAULT_GUI_FONT) : nullptr) {}

    int Width(std::u16string_view text) const
    {
        SIZE size{};
        if (!Dc.Get() || !GetTextExtentPoint32W(Dc.Get(), reinterpret_cast<const wchar_t*>(text.data()),
                                                static_cast<int>(text.size()), &size))
            return -1;
        return size.cx;
    }

    TWindowDC Dc;
    TSelection Font;
};

void PanBy(TViewerState& s, double dx, double dy)
{
    s.CenterX += dx;
    s.CenterY += dy;
    ScheduleViewportSync(s);
}

void CycleThumbnails(TViewerState& s)
{
    s.Options.ShowThumbnails = (s.Options.ShowThumbnails + 1) % 3;
    StartThumbnailWorkers(s);
    UpdateStatusBar(s);
}

void CycleMapStyle(TViewerState& s)
{
    s.MapStyle = (s.MapStyle + 1) % std::max(1, s.Options.MapTypeCount);
    while (!s.Tiles.empty()) s.Tiles.erase(s.Tiles.begin());
}

void CycleDisplayMode(TViewerState& s)
{
    s.DisplayMode = (s.DisplayMode + 1) % 3;
    UpdateStatusBar(s);
}

void SetHomeAt(TViewerState& s, TPoint p)
{
    const TRect mapR = MapAreaRect(s);
    if (!PointInRect(mapR, p)) return;
    s.HomeCtrlOnExisting = HomeHit(s, p, mapR);
    if (s.HomeCtrlOnExisting) return;
    const double worldSize = std::ldexp(256.0, s.Zoom);
    double worldX = p.X + s.CenterX - (mapR.Left + mapR.Right) * 0.5;
    const double worldY = p.Y + s.CenterY - mapR.Bottom * 0.5;
    if (worldY < 0 || worldY > worldSize) return;
    worldX -= std::floor(worldX / worldSize) * worldSize;
    SetHome(s, true, YToLat(worldY, s.Zoom), XToLon(worldX, s.Zoom));
}

void PickOrPan(TViewerState& s, TPoint p)
{
    const int cluster = ClusterAtPoint(s, p);
    if (cluster >= 0) {
        s.ExpandedClusterPhoto = cluster;
        Repaint(s);
        return;
    }
    const int photo = PhotoAtPoint(s, p, ViewerTextMeasure(s));
    if (photo >= 0) {
        s.Selected = photo;
        s.ExpandedClusterPhoto = photo;
        SelectPhotoInSidebar(s, photo);
        AutoTransferSelection(s);
        Repaint(s);
        return;
    }
    if (s.ExpandedClusterPhoto >= 0) {
        s.ExpandedClusterPhoto = -1;
        Repaint(s);
    }
    s.Dragging = true;
    s.DragStart = p;
    s.DragCenterX = s.CenterX;
    s.DragCenterY = s.CenterY;
    SetCapture(AsHwnd(s.Wnd));
}

int CaretPhoto(const TViewerState& s)
{
    HWND sidebar = AsHwnd(s.Sidebar);
    const LRESULT caret = SendMessageW(sidebar, LB_GETCARETINDEX, 0, 0);
    if (caret < 0) return -1;
    const LRESULT data = SendMessageW(sidebar, LB_GETITEMDATA, static_cast<WPARAM>(caret), 0);
    return data == LB_ERR ? -1 : static_cast<int>(data);
}

void OnSidebarNotification(TViewerState& s, int code)
{
    ReadSidebarSelection(s);
    if (code == LBN_SELCHANGE) AutoTransferSelection(s);
    s.Selected = CaretPhoto(s);
    const bool positioned =
        s.Selected >= 0 && s.Selected < s.Photos->Count() && s.Photos->GetPhoto(s.Selected).HasPosition;
    s.ExpandedClusterPhoto = positioned ? s.Selected : -1;
    CenterPhotoPreview(s, s.Selected);
    if (code == LBN_DBLCLK && s.Options.OpenOnDoubleClick) OpenSelected(s);
    Repaint(s);
}

}  // namespace

TTextMeasure ViewerTextMeasure(const TViewerState& s)
{
    auto dc = std::make_shared<TLayoutFontDC>(AsHwnd(s.Wnd));
    return [dc](std::u16string_view text) { return dc->Width(text); };
}

LRESULT OnKeyDown(TViewerState& s, WPARAM key, LPARAM keyData)
{
    if (key >= '1' && key <= '8') {
        ForwardNumberKey(s, key, keyData);
        return 0;
    }
    switch (key) {
    case VK_ESCAPE:
        if (!s.HelpVisible) {
            PostMessageW(AsHwnd(s.Parent), WM_KEYDOWN, VK_ESCAPE, keyData);  // Lister closes
            return 0;
        }
        s.HelpVisible = false;
        break;
    case VK_LEFT: PanBy(s, -ArrowPanPixels, 0); break;
    case VK_UP: PanBy(s, 0, -ArrowPanPixels); break;
    case VK_RIGHT: PanBy(s, ArrowPanPixels, 0); break;
    case VK_DOWN: PanBy(s, 0, ArrowPanPixels); break;
    case 'D':
        if (KeyHeld(VK_CONTROL))
            ToggleSidebar(s);
        else
            LoadCurrentPhotoDirectory(s);
        return 0;  // both repaint themselves
    case 'F':
        FitState(s);
        ScheduleViewportSync(s);
        break;
    case 'H': s.Options.UseTiles = !s.Options.UseTiles; break;
    case 'I': CycleThumbnails(s); break;
    case 'M': CycleMapStyle(s); break;
    case 'S':
        if (KeyHeld(VK_CONTROL) && KeyHeld(VK_SHIFT) && s.Options.SelectionSync == 2) {
            ManualTransferSelection(s);
            return 0;
        }
        break;
    case 'T': CycleDisplayMode(s); break;
    default: break;
    }
    Repaint(s);
    return 0;
}

LRESULT OnChar(TViewerState& s, WPARAM ch, LPARAM keyData)
{
    if (ch != '?') return DefWindowProcW(AsHwnd(s.Wnd), WM_CHAR, ch, keyData);
    s.HelpVisible = !s.HelpVisible;
    Repaint(s);
    return 0;
}

LRESULT OnCommand(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_TOGGLE_SIDEBAR && code == BN_CLICKED) {
        ToggleSidebar(s);
        return 0;
    }
    if (id == IDC_SIDEBAR && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        OnSidebarNotification(s, code);
        return 0;
    }
    return DefWindowProcW(AsHwnd(s.Wnd), WM_COMMAND, wParam, lParam);
}

LRESULT OnMouseMove(TViewerState& s, LPARAM lParam)
{
    const TPoint p = PointOf(lParam);
    if (!s.Dragging) {
        UpdatePhotoTooltip(s, p);
        return 0;
    }
    const double newX = s.DragCenterX - (p.X - s.DragStart.X);
    const double newY = s.DragCenterY - (p.Y - s.DragStart.Y);
    if (newX != s.CenterX || newY != s.CenterY) {
        s.CenterX = newX;
        s.CenterY = newY;
        ScheduleViewportSync(s);
    }
    Repaint(s);
    return 0;
}

LRESULT OnLButtonDown(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    SetFocus(AsHwnd(s.Wnd));
    s.HomeCtrlOnExisting = false;
    if (s.HelpVisible) {
        s.HelpVisible = false;  // the click only closes the overlay
        Repaint(s);
        return 0;
    }
    ForgetHoveredPhoto(s);
    if (wParam & MK_CONTROL)
        SetHomeAt(s, PointOf(lParam));
    else
        PickOrPan(s, PointOf(lParam));
    return 0;
}

LRESULT OnLButtonUp(TViewerState& s)
{
    s.Dragging = false;
    ReleaseCapture();
    AutoTransferViewport(s);
    return 0;
}

LRESULT OnLButtonDblClk(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    const TPoint p = PointOf(lParam);
    if (wParam & MK_CONTROL) {
        if (PointInRect(MapAreaRect(s), p)) SetHome(s, false, 0, 0);
        s.HomeCtrlOnExisting = false;
        return 0;
    }
    s.HomeCtrlOnExisting = false;
    s.Selected = PhotoAtPoint(s, p, ViewerTextMeasure(s));
    if (s.Selected >= 0) {
        s.ExpandedClusterPhoto = s.Selected;
        SelectPhotoInSidebar(s, s.Selected);
        AutoTransferSelection(s);
    }
    if (s.Options.OpenOnDoubleClick) OpenSelected(s);
    return 0;
}

LRESULT OnMouseWheel(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    const int delta = static_cast<short>(HIWORD(wParam));
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ScreenToClient(AsHwnd(s.Wnd), &p);
    TRect r;
    GetMapClientRect(s, r);
    const double mouseWorldX = p.x + s.CenterX - (SidebarAreaWidth(s) + r.Right) * 0.5;
    const double mouseWorldY = p.y + s.CenterY - r.Bottom * 0.5;
    const int oldZoom = s.Zoom;
    if (delta > 0 && s.Zoom < MaxViewZoom) {
        ++s.Zoom;
        s.CenterX = 2 * mouseWorldX;
        s.CenterY = 2 * mouseWorldY;
    } else if (delta < 0 && s.Zoom > MinViewZoom) {
        --s.Zoom;
        s.CenterX = 0.5 * mouseWorldX;
        s.CenterY = 0.5 * mouseWorldY;
    }
    if (s.Zoom != oldZoom) ScheduleViewportSync(s);
    Repaint(s);
    return 0;
}
