// The viewer's one UI font: the system's message font at the window's DPI,
// for the map's labels, the sidebar, the status bar, the help overlay and the
// tooltips, and for measuring text in the layout.
#pragma once

#include <windows.h>

#include "viewer/uViewerState.h"

// The message font's description at dpi: SystemParametersInfoForDpi where
// user32 has it (looked up at run time), else the message font of the
// system's DPI scaled to dpi.
LOGFONTW MessageFontAt(int dpi);
// Takes the window's DPI (ShellSeams().ViewerDpi) into s, makes the font for
// it (the old one goes once nothing uses it) and gives it to the child
// controls. Keeps the previous font when a new one cannot be made.
void ApplyViewerDpi(TViewerState& s);
// Gives a control the viewer's font.
void SetViewerFont(const TViewerState& s, HWND control);
// The viewer's font; the default GUI font while it has none.
HFONT ViewerFont(const TViewerState& s);
