#include "uHelpOverlay.h"

void DrawHelpOverlay(const TViewerState&, HDC, const TRect&, const TMapColors&) {}
