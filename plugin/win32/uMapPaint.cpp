#include "uMapPaint.h"

TMapColors BuildMapColors(bool dark) { return MapColorsFor(dark, TSystemColors{}); }
void PaintBuffered(const TViewerState&, HDC) {}
void DrawViewer(const TViewerState&, HDC) {}
void DrawHaloText(HDC, int, int, std::u16string_view, COLORREF, COLORREF) {}
void DrawHaloLine(HDC, int, int, int, int, COLORREF, COLORREF) {}
