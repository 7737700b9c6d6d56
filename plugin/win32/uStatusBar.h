// The viewer's status bar: the key summary, the "?" part that toggles the
// help overlay, and its own dark painting.
#pragma once

#include <windows.h>

#include "viewer/uViewerState.h"

// Window properties holding the status bar's previous window procedure and
// its dark flag (1 dark, 0 standard look).
inline constexpr wchar_t PropStatusOrig[] = L"GeoStOrig";
inline constexpr wchar_t PropStatusDark[] = L"GeoStDark";

// Creates the viewer's status bar (s.StatusBar), dark or in the standard look.
void CreateStatusBar(TViewerState& s, bool dark);
// Sets the status bar's two parts: the key summary and "?".
void UpdateStatusBar(TViewerState& s);
// Paints the status bar dark or in the standard look from now on.
void SetStatusBarDark(HWND statusBar, bool dark);

LRESULT CALLBACK StatusBarDarkProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
