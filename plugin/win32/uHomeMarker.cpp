#include "uHomeMarker.h"

#include "uOptions.h"

bool (*HomeSaver)(bool, double, double) = &SaveHomePosition;
int (WINAPI* HomeMessageBox)(HWND, const wchar_t*, const wchar_t*, UINT) = &MessageBoxW;

bool HomeMarkerRect(const TViewerState&, const TRect&, TRect&, int&, int&, int&) { return false; }
bool HomeHit(const TViewerState&, TPoint, const TRect&) { return false; }
void DrawHome(const TViewerState&, HDC, const TRect&) {}
bool SetHome(TViewerState&, bool, double, double) { return false; }
