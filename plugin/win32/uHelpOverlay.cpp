#include "uHelpOverlay.h"

#include <algorithm>

#include "uGdiObjects.h"
#include "viewer/uHelpLines.h"

namespace {

void DrawRowText(HDC dc, std::u16string_view text, int left, int top, int right, UINT extraFlags)
{
    RECT r{left, top, right, top + HelpLineHeight};
    DrawTextW(dc, WideText(text), TextLength(text), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | extraFlags);
}

void DrawBox(HDC dc, const TRect& box, const TMapColors& colors)
{
    const TBrush brush = SolidBrush(colors.LabelBgColor);
    const TPen pen = SolidPen(2, colors.BorderColor);
    const TSelection selectedBrush(dc, brush.Get());
    const TSelection selectedPen(dc, pen.Get());
    RoundRect(dc, box.Left, box.Top, box.Right, box.Bottom, 12, 12);
}

void DrawSeparator(HDC dc, const TRect& box, COLORREF color)
{
    const TPen pen = SolidPen(1, color);
    const TSelection selected(dc, pen.Get());
    MoveToEx(dc, box.Left + 12, box.Top + 38, nullptr);
    LineTo(dc, box.Right - 12, box.Top + 38);
}

}  // namespace

void DrawHelpOverlay(const TViewerState& s, HDC dc, const TRect& mapR, const TMapColors& colors)
{
    if (!s.HelpVisible) return;
    TShortcutHelpLines lines = BuildHelpLines(s);
    lines.push_back(SettingsFileHelpLine(s));
    const std::u16string title = HelpTitle(s.GermanUI);
    const TSelection font(dc, GetStockObject(DEFAULT_GUI_FONT));
    int keyWidth = 0, descWidth = 0;
    for (const TShortcutHelpLine& line : lines) {
        keyWidth = std::max(keyWidth, MeasureText(dc, line.KeyText));
        descWidth = std::max(descWidth, MeasureText(dc, line.Description));
    }
    const int rowCount = static_cast<int>(lines.size());
    TRect box;
    if (!HelpBoxRect(mapR, keyWidth, descWidth, rowCount, box)) return;
    DrawBox(dc, box, colors);

    const TTextStyle style(dc, colors.TextColor);
    RECT titleRect{box.Left + 12, box.Top + 10, box.Right - 12, box.Top + 32};
    DrawTextW(dc, WideText(title), TextLength(title), &titleRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    DrawSeparator(dc, box, colors.BorderColor);
    const int shown = HelpRowsThatFit(box, rowCount);
    for (int i = 0; i < shown; ++i) {
        const TShortcutHelpLine& line = lines[static_cast<std::size_t>(i)];
        const int top = HelpRowTop(box, i);
        DrawRowText(dc, line.KeyText, box.Left + 18, top, box.Left + keyWidth + 18, 0);
        const UINT ellipsis = i + 1 == rowCount ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;  // the settings file's row
        DrawRowText(dc, line.Description, box.Left + keyWidth + 34, top, box.Right - 16, ellipsis);
    }
}
