/*
 * Measures the help lines in the viewer's font, lets the layout functions find a box for them, and
 * draws box, title, separator and rows in that order. Later steps paint over earlier ones, and
 * nothing is drawn when no box fits.
 */
#include "uHelpOverlay.h"

#include <algorithm>

#include "uGdiObjects.h"
#include "uViewerFont.h"
#include "viewer/uHelpLines.h"

namespace {

void DrawRowText(HDC dc, std::u16string_view text, int left, int top, int right, int dpi, UINT extraFlags)
{
    RECT r{left, top, right, top + ScaleForDpi(HelpLineHeight, dpi)};
    DrawTextW(dc, WideText(text), TextLength(text), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | extraFlags);
}

void DrawBox(HDC dc, const TRect& box, const TMapColors& colors, int dpi)
{
    // Brush and pen outlive their selections, since destructors run in reverse order.
    const TBrush brush = SolidBrush(colors.LabelBgColor);
    const TPen pen = SolidPen(ScaleForDpi(2, dpi), colors.BorderColor);
    const TSelection selectedBrush(dc, brush.Get());
    const TSelection selectedPen(dc, pen.Get());
    RoundRect(dc, box.Left, box.Top, box.Right, box.Bottom, ScaleForDpi(12, dpi), ScaleForDpi(12, dpi));
}

void DrawSeparator(HDC dc, const TRect& box, COLORREF color, int dpi)
{
    const TPen pen = SolidPen(ScaleForDpi(1, dpi), color);
    const TSelection selected(dc, pen.Get());
    // The line lies 6 pixels (at 96 DPI) under the title's rectangle, which ends at 32.
    const int y = box.Top + ScaleForDpi(38, dpi);
    MoveToEx(dc, box.Left + ScaleForDpi(12, dpi), y, nullptr);
    LineTo(dc, box.Right - ScaleForDpi(12, dpi), y);
}

}  // namespace

void DrawHelpOverlay(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors)
{
    if (!s.HelpVisible) return;
    TShortcutHelpLines lines = BuildHelpLines(s);
    // The settings file's line must stay last: the row loop knows it by its index.
    lines.push_back(SettingsFileHelpLine(s));
    const std::u16string title = HelpTitle(s.GermanUI);
    // Selected before measuring, so that the column widths fit the font the rows are drawn in.
    const TSelection font(dc, ViewerFont(s));
    const int dpi = s.Dpi;
    const auto scaled = [dpi](int v) { return ScaleForDpi(v, dpi); };
    int keyWidth = 0, descWidth = 0;
    for (const TShortcutHelpLine& line : lines) {
        // A text that cannot be measured gives -1, which the maximum ignores.
        keyWidth = std::max(keyWidth, MeasureText(dc, line.KeyText));
        descWidth = std::max(descWidth, MeasureText(dc, line.Description));
    }
    const int rowCount = static_cast<int>(lines.size());
    TRect box;
    if (!HelpBoxRect(mapR, keyWidth, descWidth, rowCount, dpi, box)) return;
    DrawBox(dc, box, colors, dpi);

    const TTextStyle style(dc, colors.TextColor);
    RECT titleRect{box.Left + scaled(12), box.Top + scaled(10), box.Right - scaled(12), box.Top + scaled(32)};
    DrawTextW(dc, WideText(title), TextLength(title), &titleRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    DrawSeparator(dc, box, colors.BorderColor, dpi);
    const int shown = HelpRowsThatFit(box, rowCount, dpi);
    for (int i = 0; i < shown; ++i) {
        const TShortcutHelpLine& line = lines[static_cast<std::size_t>(i)];
        const int top = HelpRowTop(box, i, dpi);
        // With a key column of 100 pixels at 96 DPI, keys run from 18 to 118 and descriptions
        // start at 134, both from the box's left edge.
        DrawRowText(dc, line.KeyText, box.Left + scaled(18), top, box.Left + keyWidth + scaled(18), dpi, 0);
        // Compared with rowCount, not shown: when the settings row does not fit, the last visible
        // row is an ordinary one and is shortened at its end.
        const UINT ellipsis = i + 1 == rowCount ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;  // the settings file's row
        DrawRowText(dc, line.Description, box.Left + keyWidth + scaled(34), top, box.Right - scaled(16), dpi,
                    ellipsis);
    }
}
