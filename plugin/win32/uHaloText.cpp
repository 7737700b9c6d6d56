/*
 * Draws the halo first and the real colour over it: a text as twelve shifted copies, a line as a
 * wider stroke beneath.
 */
#include "uHaloText.h"

#include "uGdiObjects.h"
#include "uWinHelpers.h"

namespace {

// Offsets of the twelve halo copies of a text, in drawing order.
constexpr int HX[12] = {-2, -1, 0, 1, 2, 2, 2, 1, 0, -1, -2, -2};
// Paired with HX by index; 0, 0 is left out because the text itself goes there.
constexpr int HY[12] = {0, -2, -2, -2, 0, -1, 1, 2, 2, 2, 1, -1};

void LineWithPen(HDC dc, int x1, int y1, int x2, int y2, int width, COLORREF color)
{
    // Declared before the selection, so that the pen is deselected before it is deleted.
    const TPen pen = SolidPen(width, color);
    const TSelection selected(dc, pen.Get());
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

}  // namespace

void DrawHaloText(HDC dc, int x, int y, std::u16string_view text, COLORREF textColor, COLORREF haloColor, int dpi)
{
    if (text.empty()) return;
    // The transparent background keeps one copy from erasing its neighbours; the destructor also
    // undoes the colour change below.
    const TTextStyle style(dc, haloColor);
    for (int i = 0; i < 12; ++i)
        TextOutW(dc, x + ScaleForDpi(HX[i], dpi), y + ScaleForDpi(HY[i], dpi), WideText(text), TextLength(text));
    SetTextColor(dc, textColor);
    TextOutW(dc, x, y, WideText(text), TextLength(text));
}

void DrawHaloLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF lineColor, COLORREF haloColor, int dpi)
{
    LineWithPen(dc, x1, y1, x2, y2, ScaleForDpi(5, dpi), haloColor);
    LineWithPen(dc, x1, y1, x2, y2, ScaleForDpi(1, dpi), lineColor);
}
