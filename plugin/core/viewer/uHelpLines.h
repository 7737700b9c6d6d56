// Rows, title and box geometry of the keyboard help overlay, in English or
// German, with the current value of every setting a key changes.
#pragma once

#include <string>
#include <vector>

#include "viewer/uKeyTable.h"
#include "viewer/uViewerState.h"

struct TShortcutHelpLine {
    std::u16string KeyText;      // left column
    std::u16string Description;  // right column
};
using TShortcutHelpLines = std::vector<TShortcutHelpLine>;

inline constexpr int HelpLineHeight = 20;  // 96-DPI pixels, as every size of the box

// Names of a display mode (Default, Active, Points) and of a preview density
// (Off, All, Active); the first name for values out of range.
std::u16string DisplayModeName(bool german, int displayMode);
std::u16string PreviewName(bool german, int showThumbnails);

// The current value a key row shows, in the UI language of s, and the same
// as " [value]" (empty for TKeyValue::None).
std::u16string KeyValueText(const TViewerState& s, TKeyValue value);
std::u16string BracketedValue(const TViewerState& s, TKeyValue value);

// The rows in the UI language of s: 10, or 11 with manual selection transfer.
TShortcutHelpLines BuildHelpLines(const TViewerState& s);
// The row under them that names the settings file in use.
TShortcutHelpLine SettingsFileHelpLine(const TViewerState& s);
std::u16string HelpTitle(bool german);

// The help box at dpi centred in mapR for the widest key and description
// (screen pixels); false when the map area is too small to show it.
bool HelpBoxRect(const TRect& mapR, int keyWidth, int descWidth, int rowCount, int dpi, TRect& box);
// How many rows at dpi fit into box, counted from the top.
int HelpRowsThatFit(const TRect& box, int rowCount, int dpi);
// Top of row `row` (0-based) in box at dpi.
inline int HelpRowTop(const TRect& box, int row, int dpi)
{
    return box.Top + ScaleForDpi(44, dpi) + row * ScaleForDpi(HelpLineHeight, dpi);
}
