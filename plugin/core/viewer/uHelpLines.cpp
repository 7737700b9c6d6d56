/*
 * Builds the text of the keyboard help overlay and computes its box. BuildHelpLines walks KeyTable
 * in order and appends to a row the current value that KeyValueText reads from the viewer state.
 * HelpBoxRect sizes and centres the box, limited by the map area, so HelpRowsThatFit must then
 * tell how many rows it really holds.
 */
#include "viewer/uHelpLines.h"

#include <algorithm>

#include "map/uMapLabels.h"
#include "viewer/uViewerMap.h"

namespace {

// Entry `index` of a three-name table; the first for values out of range.
const char16_t* NameOf(const char16_t* const (&names)[3], int index)
{
    return names[index >= 0 && index < 3 ? index : 0];
}

// The setting's number is the index into these tables, so display mode 1 reads Active or Aktiv;
// both languages must keep the same order.
constexpr const char16_t* ModeEN[3] = {u"Default", u"Active", u"Points"};
constexpr const char16_t* ModeDE[3] = {u"Standard", u"Aktiv", u"Punkte"};
constexpr const char16_t* PreviewEN[3] = {u"Off", u"All", u"Active"};
constexpr const char16_t* PreviewDE[3] = {u"Aus", u"Alle", u"Aktiv"};
constexpr const char16_t* MapEN[3] = {u"Standard", u"Satellite", u"Topographic"};
constexpr const char16_t* MapDE[3] = {u"Standard", u"Satellit", u"Topografisch"};

std::u16string OnOff(bool german, bool value)
{
    if (german) return value ? u"Ein" : u"Aus";
    return value ? u"On" : u"Off";
}

}  // namespace

std::u16string DisplayModeName(bool german, int displayMode)
{
    return NameOf(german ? ModeDE : ModeEN, displayMode);
}

std::u16string PreviewName(bool german, int showThumbnails)
{
    return NameOf(german ? PreviewDE : PreviewEN, showThumbnails);
}

std::u16string KeyValueText(const TViewerState& s, TKeyValue value)
{
    const bool de = s.GermanUI;
    switch (value) {
    case TKeyValue::Sidebar: return OnOff(de, s.SidebarVisible);
    case TKeyValue::MapStyle: return NameOf(de ? MapDE : MapEN, ShownMapStyle(s));
    case TKeyValue::DisplayMode: return DisplayModeName(de, s.DisplayMode);
    case TKeyValue::Preview: return PreviewName(de, s.Options.ShowThumbnails);
    case TKeyValue::Tiles: return OnOff(de, s.Options.UseTiles);
    case TKeyValue::SidebarOrder:
        if (s.SidebarByTime) return de ? u"Zeit" : u"Time";
        return u"Name";
    case TKeyValue::Timeline: return OnOff(de, s.Timeline.Visible);
    case TKeyValue::None: break;
    }
    return {};
}

std::u16string BracketedValue(const TViewerState& s, TKeyValue value)
{
    // The leading space lets the result be appended straight to a text, as in "Toggle sidebar
    // [On]".
    return value == TKeyValue::None ? std::u16string() : u" [" + KeyValueText(s, value) + u"]";
}

TShortcutHelpLines BuildHelpLines(const TViewerState& s)
{
    const bool de = s.GermanUI;
    const bool manual = s.Options.SelectionSync == SyncManual;
    TShortcutHelpLines lines;
    for (const TKeyBinding& row : KeyTable) {
        // Rows without a help key, such as the digit keys and arrow panning, work but are not
        // listed.
        if (!row.HelpKey.En || (row.ManualSyncOnly && !manual)) continue;
        lines.push_back({row.HelpKey.In(de), row.HelpText.In(de) + BracketedValue(s, row.Value)});
    }
    return lines;
}

TShortcutHelpLine SettingsFileHelpLine(const TViewerState& s)
{
    return {s.GermanUI ? u"Einstellungen" : u"Settings", s.SettingsFile};
}

std::u16string HelpTitle(bool german) { return german ? u"Tastaturhilfe" : u"Keyboard shortcuts"; }

bool HelpBoxRect(const TRect& mapR, int keyWidth, int descWidth, int rowCount, int dpi, TRect& box)
{
    const auto scaled = [dpi](int v) { return ScaleForDpi(v, dpi); };
    const int mapWidth = mapR.Right - mapR.Left;
    const int mapHeight = mapR.Bottom - mapR.Top;
    // The text widths are already screen pixels, so only the padding is scaled.
    const int width = std::min(keyWidth + descWidth + scaled(56), mapWidth - scaled(20));
    // At 96 DPI ten rows want 10 * 20 + 54 = 254 pixels; a map 200 high limits the box to 180.
    const int height = std::min(rowCount * scaled(HelpLineHeight) + scaled(54), mapHeight - scaled(20));
    // Returns before box is written, so on false the caller's rectangle is unchanged.
    if (width < scaled(180) || height < scaled(80)) return false;
    // The size limit above leaves at least about 10 scaled pixels free on each side.
    box.Left = mapR.Left + (mapWidth - width) / 2;
    box.Top = mapR.Top + (mapHeight - height) / 2;
    box.Right = box.Left + width;
    box.Bottom = box.Top + height;
    return true;
}

int HelpRowsThatFit(const TRect& box, int rowCount, int dpi)
{
    int rows = 0;
    // A row counts only when it fits whole above a bottom margin of 6. At 96 DPI a box 180 high
    // ends its rows at 174, and 44 + 6 * 20 = 164 fits while a seventh row would reach 184.
    while (rows < rowCount &&
           HelpRowTop(box, rows, dpi) + ScaleForDpi(HelpLineHeight, dpi) <= box.Bottom - ScaleForDpi(6, dpi))
        ++rows;
    return rows;
}
