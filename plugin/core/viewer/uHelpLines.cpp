#include "uHelpLines.h"

#include <algorithm>

#include "uMapLabels.h"

namespace {

// Entry `index` of a three-name table; the first for values out of range.
const char16_t* NameOf(const char16_t* const (&names)[3], int index)
{
    return names[index >= 0 && index < 3 ? index : 0];
}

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

std::u16string Bracketed(const std::u16string& value) { return u" [" + value + u"]"; }

}  // namespace

std::u16string DisplayModeName(bool german, int displayMode)
{
    return NameOf(german ? ModeDE : ModeEN, displayMode);
}

std::u16string PreviewName(bool german, int showThumbnails)
{
    return NameOf(german ? PreviewDE : PreviewEN, showThumbnails);
}

TShortcutHelpLines BuildHelpLines(const TViewerState& s)
{
    const bool de = s.GermanUI;
    const int style = ShownMapStyle(s);
    TShortcutHelpLines lines;
    auto AddLine = [&lines](std::u16string key, std::u16string description) {
        lines.push_back({std::move(key), std::move(description)});
    };
    AddLine(u"?", de ? u"Diese Hilfe ein-/ausblenden" : u"Show or hide this help");
    AddLine(u"Ctrl+D", (de ? u"Seitenleiste umschalten" : u"Toggle sidebar") + Bracketed(OnOff(de, s.SidebarVisible)));
    AddLine(de ? u"Strg+Klick" : u"Ctrl+click", de ? u"Heimatposition setzen" : u"Set home position");
    AddLine(de ? u"Strg+Doppelklick" : u"Ctrl+double-click",
            de ? u"Heimatposition auf der Karte löschen" : u"Remove home anywhere on the map");
    AddLine(u"D", de ? u"Medien aus dem aktuellen Ordner laden" : u"Load media from the current directory");
    if (s.Options.SelectionSync == 2)
        AddLine(u"Ctrl+Shift+S", de ? u"Sichtbaren Kartenausschnitt an Total Commander übertragen"
                                    : u"Transfer visible map area to Total Commander");
    AddLine(u"F", de ? u"Alle Fotos in die Karte einpassen" : u"Fit all photos into the map");
    AddLine(u"M", de ? u"Kartenstil wechseln" + Bracketed(NameOf(MapDE, style))
                     : u"Cycle map style" + Bracketed(NameOf(MapEN, style)));
    AddLine(u"T", de ? u"Anzeigemodus wechseln" + Bracketed(DisplayModeName(true, s.DisplayMode))
                     : u"Cycle display mode" + Bracketed(DisplayModeName(false, s.DisplayMode)));
    AddLine(u"I", de ? u"Vorschaudichte wechseln" + Bracketed(PreviewName(true, s.Options.ShowThumbnails))
                     : u"Cycle preview density" + Bracketed(PreviewName(false, s.Options.ShowThumbnails)));
    AddLine(u"H", (de ? u"Kartenkacheln umschalten" : u"Toggle map tiles") + Bracketed(OnOff(de, s.Options.UseTiles)));
    return lines;
}

std::u16string HelpTitle(bool german) { return german ? u"Tastaturhilfe" : u"Keyboard shortcuts"; }

bool HelpBoxRect(const TRect& mapR, int keyWidth, int descWidth, int rowCount, TRect& box)
{
    const int mapWidth = mapR.Right - mapR.Left;
    const int mapHeight = mapR.Bottom - mapR.Top;
    const int width = std::min(keyWidth + descWidth + 56, mapWidth - 20);
    const int height = std::min(rowCount * HelpLineHeight + 54, mapHeight - 20);
    if (width < 180 || height < 80) return false;
    box.Left = mapR.Left + (mapWidth - width) / 2;
    box.Top = mapR.Top + (mapHeight - height) / 2;
    box.Right = box.Left + width;
    box.Bottom = box.Top + height;
    return true;
}

int HelpRowsThatFit(const TRect& box, int rowCount)
{
    int rows = 0;
    while (rows < rowCount && HelpRowTop(box, rows) + HelpLineHeight <= box.Bottom - 6) ++rows;
    return rows;
}
