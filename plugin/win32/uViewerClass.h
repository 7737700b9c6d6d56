// The viewer's window class: registering it, the module it lives in, and the
// state a viewer window carries.
#pragma once

#include <windows.h>

#include "viewer/uViewerState.h"

// The module that contains the viewer: the plug-in library, or the program
// that links the viewer in directly (tests).
HINSTANCE ViewerInstance();
// Registers the class with proc as its window procedure, once.
bool RegisterViewerClass(WNDPROC proc);
// Removes the window class when the library unloads.
void UnregisterViewerClass();
// A child control of viewer s with control id id; nullptr on failure.
HWND CreateViewerChild(const TViewerState& s, DWORD exStyle, const wchar_t* className, const wchar_t* caption,
                       DWORD style, int x, int y, int width, int height, int id);
// The state of a viewer window, or nullptr outside WM_CREATE..WM_DESTROY and
// for windows of other classes.
TViewerState* StateOf(HWND wnd);
