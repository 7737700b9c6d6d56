/*
 * Turns the viewer window's keyboard, mouse and command messages into changes of TViewerState.
 * Keys are looked up in a binding table and run by RunKeyCommand, whose result decides whether
 * OnKeyDown repaints. Mouse presses, moves, releases and double clicks are offered to the timeline
 * first and reach the map only if it declines them. A map drag lives in s.Dragging, DragStart and
 * DragCenterX/Y from PickOrPan until the button comes up or the capture is lost, and either end
 * transfers the viewport.
 */
#include "uViewerInput.h"

#include <cmath>

#include "map/uAttribution.h"
#include "map/uMapView.h"
#include "map/uProjection.h"
#include "uHomeMarker.h"
#include "uMapPaint.h"
#include "uSidebar.h"
#include "uStatusBar.h"
#include "uTCLink.h"
#include "uTimelineStrip.h"
#include "uViewerCommands.h"
#include "uViewerLoad.h"
#include "uWinHelpers.h"
#include "viewer/uKeyTable.h"
#include "viewer/uViewerMap.h"

namespace {

// In world pixels, as PanBy adds the step to the centre directly.
constexpr double ArrowPanPixels = 50;
// The key table has its own key constants; the build stops here if one differs from the Win32 code
// that WM_KEYDOWN delivers.
static_assert(KeyEscape == VK_ESCAPE && KeyLeft == VK_LEFT && KeyUp == VK_UP && KeyRight == VK_RIGHT &&
              KeyDown == VK_DOWN && KeyNumpadPlus == VK_ADD && KeyNumpadMinus == VK_SUBTRACT &&
              KeyPlus == VK_OEM_PLUS && KeyMinus == VK_OEM_MINUS);

TPoint PointOf(LPARAM lParam)
{
    // The words are signed: with the mouse captured, a point left of or above the window is
    // negative, and 0xFFFB must be read as -5, not 65531.
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

void PanBy(TViewerState& s, double dx, double dy)
{
    s.CenterX += dx;
    s.CenterY += dy;
    ScheduleViewportSync(s);
}

void ZoomAboutCentre(TViewerState& s, int delta)
{
    TMapView view = MapViewOf(s);
    // Works on a copy of the view; when the zoom is refused, the state stays untouched and no sync
    // is scheduled.
    if (!ZoomAtPoint(view, view.ScreenCenterX(), view.ScreenCenterY(), delta)) return;
    ApplyMapView(s, view);
    ScheduleViewportSync(s);
}

void CycleThumbnails(TViewerState& s)
{
    // Steps through 0 to PreviewActive and then wraps to 0.
    s.Options.ShowThumbnails = (s.Options.ShowThumbnails + 1) % (PreviewActive + 1);
    StartThumbnailWorkers(s);
    UpdateStatusBar(s);
}

void CycleMapStyle(TViewerState& s)
{
    // The max keeps the divisor from being zero when no map types are configured. With three
    // types, style 2 is followed by 0.
    s.MapStyle = (s.MapStyle + 1) % std::max(1, s.Options.MapTypeCount);
    while (!s.Tiles.empty()) s.Tiles.erase(s.Tiles.begin());
}

void CycleDisplayMode(TViewerState& s)
{
    s.DisplayMode = (s.DisplayMode + 1) % (DisplayPoints + 1);
    UpdateStatusBar(s);
}

void SetHomeAt(TViewerState& s, TPoint p)
{
    const TRect mapR = MapAreaRect(s);
    if (!PointInRect(mapR, p)) return;
    // Ctrl+click on the existing home marker only sets this flag and leaves the marker where it
    // is; elsewhere on the map it places home at the point.
    s.HomeCtrlOnExisting = HomeHit(s, p, mapR);
    if (s.HomeCtrlOnExisting) return;
    // The world is 256 * 2^zoom pixels wide and high, so 1024 at zoom 2.
    const double worldSize = std::ldexp(256.0, s.Zoom);
    const TMapView view = MapViewOf(s, mapR);
    double worldX = view.ToWorldX(p.X);
    const double worldY = view.ToWorldY(p.Y);
    // Latitude does not repeat, so a point above or below the world is ignored instead of wrapped.
    if (worldY < 0 || worldY > worldSize) return;
    // The map repeats sideways, so x is brought back into one world: at a size of 1024, -100
    // becomes 924 and 1100 becomes 76.
    worldX -= std::floor(worldX / worldSize) * worldSize;
    // Must stay last, with s unused afterwards in the caller too: SetHome may show a modal box
    // during which s is freed.
    SetHome(s, true, YToLat(worldY, s.Zoom), XToLon(worldX, s.Zoom));
}

void PickOrPan(TViewerState& s, TPoint p)
{
    // Clusters are tested before single photos. A press that hits neither folds an expanded
    // cluster and begins a pan.
    const int cluster = ClusterAtPoint(MarkerSceneOf(s), p);
    if (cluster >= 0) {
        s.ExpandedClusterPhoto = cluster;
        Repaint(s);
        return;
    }
    const int photo = PhotoAtPoint(MarkerSceneOf(s), p, ViewerTextMeasure(s));
    if (photo >= 0) {
        s.Selected = photo;
        s.ExpandedClusterPhoto = photo;
        // A list box sends no LBN_SELCHANGE for a selection made by message, so the transfer and
        // the status bar are handled here as well.
        SelectPhotoInSidebar(s, photo);
        AutoTransferSelection(s);
        UpdateStatusBar(s);
        Repaint(s);
        return;
    }
    if (s.ExpandedClusterPhoto >= 0) {
        s.ExpandedClusterPhoto = -1;
        Repaint(s);
    }
    s.Dragging = true;
    // Start point and start centre are kept together so that OnMouseMove computes each position
    // from them and rounding does not add up over a drag.
    s.DragStart = p;
    s.DragCenterX = s.CenterX;
    s.DragCenterY = s.CenterY;
    // Keeps the moves and the button-up coming when the mouse leaves the window.
    SetCapture(AsHwnd(s.Wnd));
}

int CaretPhoto(const TViewerState& s)
{
    HWND sidebar = AsHwnd(s.Sidebar);
    const LRESULT caret = SendMessageW(sidebar, LB_GETCARETINDEX, 0, 0);
    // LB_ERR is -1, so a missing caret row comes out as no photo.
    if (caret < 0) return -1;
    const LRESULT data = SendMessageW(sidebar, LB_GETITEMDATA, static_cast<WPARAM>(caret), 0);
    return data < 0 ? -1 : static_cast<int>(data);  // track rows carry -1 too
}

void OnSidebarNotification(TViewerState& s, int code)
{
    // Read before the transfer, so that the transfer follows the new rows. A double click reads
    // the selection again but does not transfer it.
    ReadSidebarSelection(s);
    if (code == LBN_SELCHANGE) AutoTransferSelection(s);
    s.Selected = CaretPhoto(s);
    const bool positioned =
        s.Selected >= 0 && s.Selected < s.Photos->Count() && s.Photos->GetPhoto(s.Selected).HasPosition;
    // A track row or a photo without position folds the expanded cluster instead.
    s.ExpandedClusterPhoto = positioned ? s.Selected : -1;
    CenterPhotoPreview(s, s.Selected);
    UpdateStatusBar(s);
    if (code == LBN_DBLCLK && s.Options.OpenOnDoubleClick) OpenSelected(s);
    Repaint(s);
}

// Runs the command of a key; true when a repaint follows.
bool RunKeyCommand(TViewerState& s, TViewerCommand command, WPARAM key, LPARAM keyData)
{
    switch (command) {
    case TViewerCommand::ForwardNumberKey: ForwardKeyToLister(s, key, keyData); return false;
    case TViewerCommand::Close:
        if (!s.HelpVisible) {
            // s is not used after forwarding, neither here nor in OnKeyDown, since Lister may
            // close the viewer in answer.
            ForwardKeyToLister(s, key, keyData);  // Lister closes
            return false;
        }
        s.HelpVisible = false;
        return true;
    case TViewerCommand::PanLeft: PanBy(s, -ArrowPanPixels, 0); return true;
    case TViewerCommand::PanUp: PanBy(s, 0, -ArrowPanPixels); return true;
    case TViewerCommand::PanRight: PanBy(s, ArrowPanPixels, 0); return true;
    case TViewerCommand::PanDown: PanBy(s, 0, ArrowPanPixels); return true;
    case TViewerCommand::ZoomIn: ZoomAboutCentre(s, 1); return true;
    case TViewerCommand::ZoomOut: ZoomAboutCentre(s, -1); return true;
    case TViewerCommand::ToggleSidebar: ToggleSidebar(s); return false;  // repaints itself
    case TViewerCommand::ToggleSidebarOrder:
        s.SidebarByTime = !s.SidebarByTime;
        UpdateSidebar(s);
        return true;
    case TViewerCommand::LoadDirectory: LoadCurrentPhotoDirectory(s); return false;  // repaints itself
    case TViewerCommand::FitPhotos:
        FitState(s);
        ScheduleViewportSync(s);
        return true;
    case TViewerCommand::ToggleTiles: s.Options.UseTiles = !s.Options.UseTiles; return true;
    case TViewerCommand::CyclePreviews: CycleThumbnails(s); return true;
    case TViewerCommand::CycleMapStyle: CycleMapStyle(s); return true;
    case TViewerCommand::TransferVisibleArea: ManualTransferSelection(s); return false;
    case TViewerCommand::CycleDisplayMode: CycleDisplayMode(s); return true;
    case TViewerCommand::CopyPosition: CopySelectedPosition(s); return false;
    case TViewerCommand::OpenWebMap: OpenSelectedOnWebMap(s); return false;
    case TViewerCommand::ToggleTimeline: ToggleTimeline(s); return false;  // repaints itself
    case TViewerCommand::RangeEarlier: StepTimeline(s, -1); return false;
    case TViewerCommand::RangeLater: StepTimeline(s, 1); return false;
    default: return true;  // gestures without a key
    }
}

}  // namespace

// Every key press is answered as handled, so that a host which acts on the
// key presses its plug-in leaves does not act on it as well: the keys of the
// table run here, every other key is passed on to the host's window once.
LRESULT OnKeyDown(TViewerState& s, WPARAM key, LPARAM keyData)
{
    // Ctrl, Shift and the manual sync mode take part in the lookup, so one key can stand for
    // different commands.
    const TKeyBinding* binding = FindKeyBinding(static_cast<std::int32_t>(key), KeyHeld(VK_CONTROL), KeyHeld(VK_SHIFT),
                                                s.Options.SelectionSync == SyncManual);
    if (!binding)
        ForwardKeyToLister(s, key, keyData);
    else if (RunKeyCommand(s, binding->Command, key, keyData))
        Repaint(s);
    return 1;
}

LRESULT OnChar(TViewerState& s, WPARAM ch, LPARAM keyData)
{
    // Handled as a character and not as a key, because the key that types "?" depends on the
    // keyboard layout.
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
    if (TimelineMouseMove(s, p)) return 0;
    if (!s.Dragging) {
        UpdatePhotoTooltip(s, p);
        return 0;
    }
    // screen pixels moved, as world pixels
    const double scale = MapViewOf(s).Scale();
    // The centre moves against the mouse: dragging 100 pixels to the right at scale 2 takes it 50
    // world pixels to the left.
    const double newX = s.DragCenterX - (p.X - s.DragStart.X) / scale;
    const double newY = s.DragCenterY - (p.Y - s.DragStart.Y) / scale;
    // A move that leaves the centre where it is schedules no sync.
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
    // The order decides who gets the press: timeline, then the credit link, then Ctrl for home,
    // then picking or panning.
    if (TimelineButtonDown(s, PointOf(lParam))) return 0;
    if (AttributionHit(ViewerAttributionRect(s), PointOf(lParam)))
        OpenAttributionPage(s);
    else if (wParam & MK_CONTROL)
        SetHomeAt(s, PointOf(lParam));
    else
        PickOrPan(s, PointOf(lParam));
    return 0;
}

LRESULT OnSetCursor(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    const HWND wnd = AsHwnd(s.Wnd);
    POINT p{};
    // WM_SETCURSOR also comes up from child controls, whose cursors must stay their own, hence the
    // window check. The message carries no position, so the pointer is asked for and converted to
    // client coordinates.
    if (reinterpret_cast<HWND>(wParam) == wnd && LOWORD(lParam) == HTCLIENT && GetCursorPos(&p) &&
        ScreenToClient(wnd, &p) && AttributionHit(ViewerAttributionRect(s), TPoint{p.x, p.y})) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    return DefWindowProcW(wnd, WM_SETCURSOR, wParam, lParam);
}

LRESULT OnLButtonUp(TViewerState& s)
{
    if (TimelineButtonUp(s)) return 0;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: OnCaptureChanged then
    // finds no drag, and the viewport is transferred once, not twice.
    s.Dragging = false;
    ReleaseCapture();
    AutoTransferViewport(s);
    return 0;
}

LRESULT OnCaptureChanged(TViewerState& s)
{
    // Another window took the mouse (a dialog, Alt+Tab): the button-up never
    // comes, and later moves must not go on panning.
    EndTimelineDrag(s);
    if (!s.Dragging) return 0;
    s.Dragging = false;
    AutoTransferViewport(s);
    return 0;
}

LRESULT OnLButtonDblClk(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    const TPoint p = PointOf(lParam);
    // Windows delivers the first press and release of a double click as ordinary messages, so
    // OnLButtonDown has already run for it.
    if (TimelineDoubleClick(s, p)) return 0;
    if (wParam & MK_CONTROL) {
        s.HomeCtrlOnExisting = false;
        // Last: a failed save shows a modal box, during which the host may
        // close the viewer and free s.
        if (PointInRect(MapAreaRect(s), p)) SetHome(s, false, 0, 0);
        return 0;
    }
    s.HomeCtrlOnExisting = false;
    // A miss gives -1, which clears the selection and makes OpenSelected below do nothing.
    s.Selected = PhotoAtPoint(MarkerSceneOf(s), p, ViewerTextMeasure(s));
    if (s.Selected >= 0) {
        s.ExpandedClusterPhoto = s.Selected;
        SelectPhotoInSidebar(s, s.Selected);
        AutoTransferSelection(s);
        UpdateStatusBar(s);
    }
    if (s.Options.OpenOnDoubleClick) OpenSelected(s);
    return 0;
}

LRESULT OnMouseWheel(TViewerState& s, WPARAM wParam, LPARAM lParam)
{
    // Signed, as turning the wheel towards the user gives a negative value: 0xFF88 is -120.
    const int delta = static_cast<short>(HIWORD(wParam));
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // Wheel messages carry screen coordinates, unlike the other mouse messages here; without the
    // conversion the zoom would not hold the point under the pointer.
    ScreenToClient(AsHwnd(s.Wnd), &p);
    TMapView view = MapViewOf(s);
    if (ZoomAtPoint(view, p.x, p.y, delta)) {
        ApplyMapView(s, view);
        ScheduleViewportSync(s);
    }
    Repaint(s);
    return 0;
}
